#pragma once
// Inside of the render module: the GL state cache, programs of the built-in shaders,
// default textures, the frame buffer and the per-frame uniform block. Not part of the interface.
#include <epoxy/gl.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/render.h"
#include "platform/render/shader_library.h"

// ---- GPU state ------------------------------------------------------------------------------------

namespace gpu {

inline constexpr int kShadowUnit = 7;       // the frame's shadow map
inline constexpr int kBakedShadowUnit = 8;  // the baked one of static casters
inline constexpr int kScratchUnit = 0;  // uploads; material textures use units 1..6

// A current context exists.
bool Ready();
// Bumps with every new context: GL names made under another generation are dead.
unsigned Generation();
bool IsES();

void OnContextCreated();
void OnContextLost();

// No context will be made (Display::OpenWithoutDrawing): resources never upload, so what an upload
// would free is freed when asked.
void SetNoDevice(bool on);
bool NoDevice();

// The frame buffer of the frame (colour + depth), Screen-sized.
struct Target {
  GLuint fbo = 0;
  int width = 0;
  int height = 0;
};
Target ScreenTarget();
// Where the cameras that draw the screen draw: a frame of the render scale's size with a depth
// buffer (made or resized here), or the screen itself at full scale.
Target SceneTarget();
// The colour texture of the smaller scene frame.
GLuint SceneTexture();
void ResizeScreen(int width, int height);
// From now on the screen target draws into `color` (an RGBA8 renderbuffer of its size, the
// caller's), or into its own colour buffer again for 0. While another is attached, its own is kept
// at 1x1 (a resize makes it full-sized and attaches it again).
void AttachScreenColor(GLuint color);
// The target a camera or the UI draws into: the texture's, or the frame buffer.
Target TargetOf(const RenderTexture* texture);
// Reads RGBA8 pixels (rows bottom first; B G R A in memory when `bgra`) of a rectangle of a target.
bool ReadRGBA8(const Target& t, int x, int y, int w, int h, std::uint8_t* out, bool bgra = false);
bool ReadRGBAFloat(const Target& t, int x, int y, int w, int h, float* out);

void UseProgram(GLuint program);
void BindTexture(int unit, GLuint texture);
void ForgetTexture(GLuint texture);
void SetBlend(BlendMode mode);
void SetDepth(bool test, bool write);
enum class Cull { Off, Back, Front };
void SetCull(Cull mode, bool mirrored = false);
void SetScissor(bool enabled, int x = 0, int y = 0, int w = 0, int h = 0);
void BindFramebuffer(GLuint fbo);
// After binding frame buffers behind the cache's back (the blit to the window).
void ForgetFramebuffer();

// 1x1 textures that stand in for unset properties.
GLuint DefaultTextureId(DefaultTexture which);

// A linked built-in program with its uniform table.
struct Program {
  struct MaterialUniform {
    const PropertyDefinition* property;
    int id;      // property id
    GLint location;
    GLint stLocation;
    int unit;    // texture unit of texture properties
  };
  GLuint id = 0;
  std::vector<MaterialUniform> uniforms;
  GLint Location(const char* name) const;
};
// The program of a shader variant (keywords of shader_library.h), linked on first use.
const Program* GetProgram(const ShaderDefinition& def, unsigned variant = 0);
// Sets the material's (or the defaults') non-instanced properties on the bound program.
void ApplyMaterial(const Program& program, const Material* material);

// The per-frame uniform block shared by the mesh shaders (binding point 0).
struct FrameUniforms {
  float viewProj[16];
  // Shadow maps (pipeline.cpp): a point meets the ground at p.xz - shadowGround.xy * p.y; the
  // frame's map has uv = ground * shadowST.xy + shadowST.zw and depth = height * shadowDepth.x +
  // shadowDepth.y, the baked one bakedShadowST and shadowDepth.zw; shadowGround.z is the normal
  // offset of baked lookups.
  float shadowGround[4];
  float shadowST[4];
  float bakedShadowST[4];
  float shadowDepth[4];
  float cameraPos[4];
  float lightDir[4];      // towards the light; w: shadow strength
  float lightColor[4];
  float ambientSky[4];
  float ambientEquator[4];
  float ambientGround[4];
  float skyTop[4];
  float skyHorizon[4];
  float skyBottom[4];
  float fog[4];           // rgb; a: density (0 off)
  float shadowParams[4];  // the frame's map: unused, normal offset (world), fade start, fade end
  float contactParams[4]; // 1 / height, strength
  // The few point and spot lights of the view (kMaxPointLights); the variant holds their count.
  float pointPos[4][4];    // xyz; w: 1 / range^2
  float pointColor[4][4];  // rgb times intensity; w: cosine of the half cone (-2 for a point light)
  float pointDir[4][4];    // xyz: the spot's direction; w: 1 / (cosine of the inner cone - w of pointColor)
};
// Members of the frame block that hold still for many frames (the sun, the ambient light, the
// sky, the fog, the baked shadow map) written into the fragment shaders that read the block as
// constants (#define lines after it): the software renderer loads a uniform once for every pixel
// it shades, a constant costs it nothing. A set that changes again within kSettle uploads of the
// last change is read from the block until one holds that long, so a scene's lighting set once is
// compiled in at once and one that keeps changing costs no compiling.
class FrameConstants {
 public:
  static constexpr int kSettle = 120;
  void Update(const FrameUniforms& u);
  std::size_t key() const { return active_; }  // a number for each set compiled in; 0: none
  const std::string& text() const { return text_; }

 private:
  std::size_t active_ = 0, generation_ = 0;
  std::string text_, candidate_;
  int activeRun_ = kSettle, candidateRun_ = 0;
};
// Uploads the block and updates the constants compiled into the programs (GetProgram links new
// ones when they change and deletes those of the old ones).
void UploadFrameUniforms(const FrameUniforms& u);
// A buffer for per-instance data, refilled per pass.
GLuint InstanceBuffer();

// Adds the time of its scope to a pass of the frame when pass timing is on.
class PassTimer {
 public:
  explicit PassTimer(Graphics::Pass pass);
  ~PassTimer();
  PassTimer(const PassTimer&) = delete;
  PassTimer& operator=(const PassTimer&) = delete;

 private:
  Graphics::Pass pass_;
  double start_ = -1;
};

void CountDraw();
void CountBatch();
void CountTriangles(Graphics::Pass pass, long count);
void ResetCounters();
int DrawCalls();
int Batches();
void CountUIDraw();
int UIDrawCalls();

}  // namespace gpu

// Image files (stb inside).
namespace image {
// Larger images are refused before any pixel is decoded: 8192 on a side, 64 MB of RGBA pixels.
inline constexpr int kMaxSide = 8192;
inline constexpr std::uint64_t kMaxPixels = 4096ull * 4096;
inline constexpr std::size_t kMaxFileBytes = 64u << 20;
// RGBA8 pixels, rows bottom first (as textures keep them); false for bytes that are no PNG or JPEG
// (whatever the file is called), damaged ones and ones over the caps.
bool Decode(const std::uint8_t* bytes, std::size_t size, int& width, int& height, std::vector<std::uint8_t>& rgba);
// PNG of rows top first with 1 (grey) or 4 (RGBA) channels.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* pixels, int width, int height, int channels);
// The same for a picture that is mostly transparent black and flat colour (rows bottom first when
// bottomUp): several times faster there, larger files for anything else. A non-empty `key` adds a
// text note (a tEXt chunk) holding `text`.
std::vector<std::uint8_t> EncodeSparsePng(const std::uint8_t* pixels, int width, int height, int channels,
                                          bool bottomUp, std::string_view key = {}, std::string_view text = {});
// The text of the first note called `key` before the pixels of PNG bytes; nullopt when there is none.
std::optional<std::string> PngText(const std::uint8_t* bytes, std::size_t size, std::string_view key);
}  // namespace image

// The platform's window (display_sdl.cpp on the desktop). Without one the display draws offscreen.
namespace window {
bool Available();  // a display server to open a window on
// A window of width x height that is shown frames drawn offscreen (Show); false (logged) when the
// platform has none. The desktop's way: a software renderer's swap waits for every frame queued.
bool OpenForFrames(int width, int height, const std::string& title);
// A window of width x height with a current OpenGL (3.3 core, or ES 3.0 when `es`) context; false
// (logged) when none can be made.
bool Open(int width, int height, const std::string& title, bool es);
void Close();
bool IsOpen();
bool HasContext();  // opened by Open
void* Handle();  // the platform's window object, nullptr without one
// Frames a second the display shows, for a window whose frames nothing else paces (one shown
// through FrameBuffer; a window with a context swaps in step with the display); 0 when unknown.
int RefreshRate();
void SetSize(int width, int height);
// Where the next frame of width x height goes: rows top first, `pitch` bytes apart, 4 bytes a
// pixel, B G R A in memory when `bgra` comes back true, else R G B A; `bgra` goes in as whether
// the caller can write that order. nullptr without a window that shows frames.
std::uint8_t* FrameBuffer(int width, int height, int& pitch, bool& bgra);
// Shows the frame written into FrameBuffer, stretched to the window when their sizes differ.
void ShowFrame();
// With a context: copies the frame buffer (gpu::ScreenTarget) into the window's back buffer, scaled
// to its drawable size; Swap shows it. The swap waits for the frame to be drawn, so it comes at the
// start of the next frame's drawing, after that frame's game work.
void Present();
void Swap();
}  // namespace window

// The frame's drawing (pipeline.cpp).
namespace pipeline {
void RenderFrame();  // every enabled camera, at Stage::Render order 0
void RenderCamera(Camera& camera);
// Draws a camera; one without a target texture draws into `screen` (the scene frame).
void RenderCamera(Camera& camera, const gpu::Target& screen);
}  // namespace pipeline

// ---- occlusion ------------------------------------------------------------------------------------

namespace occlusion {

std::vector<Occluder*>& Registry();

// The occluders' cover of the screen for one perspective view (occlusion.cpp).
class Buffer {
 public:
  static constexpr int kWidth = 160, kHeight = 90;
  // Draws the occluders of the layers in `mask` within `range` of the camera; nothing (and so
  // nothing hidden) for an orthographic view or with RenderSettings::occlusionCulling off.
  void Build(const Matrix4x4& view, const Matrix4x4& proj, float nearPlane, int mask, float range);
  // The world box cannot show a pixel past the occluders.
  bool Hidden(const Bounds& world) const;

 private:
  bool CellsOf(const Bounds& b, const Matrix4x4& toView, int& i0, int& j0, int& i1, int& j1) const;
  bool HiddenCells(int i0, int j0, int i1, int j1, float nearest) const;
  std::vector<float> depth_;  // per cell, the farthest depth it is covered whole at; empty: none
  Matrix4x4 view_, proj_;
  float near_ = 0;
};

}  // namespace occlusion
