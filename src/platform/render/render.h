#pragma once
// The render module: the window or offscreen context, meshes, materials with named properties,
// shaders by name, cameras, render textures with read-back, 2D textures with PNG/JPEG decoding and
// PNG encoding, sprites, the directional light with shadows, lens flares and the UI batch.
//
// Everything is drawn into the module's own frame buffer (Screen::width x Screen::height), which
// is blitted to the window when there is one. Without a context (logic tests) every object still
// works as data; drawing and read-back do nothing.
//
// Frame: at Stage::Render order 0 every enabled camera draws (cameras with a target texture first,
// then screen cameras, each group by depth); orders 1..999 are free for overlays (the UI); order
// 1000 presents the frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"
#include "platform/math/math.h"

// ---------------------------------------------------------------------------------------------
// Geometry helpers
// ---------------------------------------------------------------------------------------------

// A half-line from origin along a unit direction.
struct Ray {
  Vector3 origin;
  Vector3 direction = Vector3::forward;

  Ray() = default;
  Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Axis-aligned box given by its centre and half size.
struct Bounds {
  Vector3 center;
  Vector3 extents;

  Bounds() = default;
  Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void SetMinMax(Vector3 mn, Vector3 mx) {
    center = (mn + mx) * 0.5f;
    extents = (mx - mn) * 0.5f;
  }
  // The box that holds this box after the (affine) transform m.
  Bounds Transformed(const Matrix4x4& m) const;
  // Squared distance from point to the nearest point of the box (0 inside).
  float SqrDistance(const Vector3& point) const;
};

// ---------------------------------------------------------------------------------------------
// Display: the context, the frame buffer, presenting and screenshots
// ---------------------------------------------------------------------------------------------

class Display {
 public:
  // Makes the context and the frame buffer of width x height pixels and sets Screen::width and
  // height. A window with an OpenGL 3.3 core context when a display exists (DISPLAY or
  // WAYLAND_DISPLAY set) and headless is false, else an offscreen EGL context. Calling it again
  // while open resizes the frame. False, with an error in the log, when no context can be made.
  static bool Open(int width, int height, bool headless, const std::string& title = "City Taxi");
  // A display that draws nothing, for a run nobody looks at: no context is made and no GL driver is
  // loaded, Screen is width x height, cameras and the UI are never drawn, meshes and textures stay
  // descriptions (what UploadMeshData and Apply would free on upload is freed at once) and
  // screenshots are refused. Until Close; Open fails meanwhile.
  static void OpenWithoutDrawing(int width, int height);
  // Destroys the window and the context; GPU copies of resources are made again on a later Open.
  static void Close();
  static bool IsOpen();
  // True when there is no window (offscreen context).
  static bool IsHeadless();
  // Frames a second an open-ended run in a window keeps to, so a window is not drawn faster than
  // its display shows it: the display's refresh rate, or 0 when nothing is to be kept to (no window,
  // a window that swaps in step with the display, or a display that does not say its rate).
  static int FrameRateCap();
  // The SDL_Window* of the window (nullptr when headless), for the input module's event pump.
  static void* Window();
  // Tells the display the window now has this size in pixels: Screen and the frame buffer follow.
  static void HandleResize(int width, int height);
  // Writes the last frame (the frame buffer) as a PNG; false, with an error logged, on failure.
  static bool SaveScreenshot(const std::string& path);
  // Whether frames are drawn (on by default). Off, cameras, screen UI passes and presenting are
  // skipped, so a long headless run can draw only the frames it looks at; Camera::Render still draws.
  // Always off after OpenWithoutDrawing.
  static void SetDrawing(bool on);
  static bool IsDrawing();
  // Whether OpenWithoutDrawing is in force.
  static bool DrawsNothing();
  // Asks the next Open for an OpenGL ES 3.0 context (the phones' API) instead of desktop GL 3.3;
  // the shaders take their ES form. IsGLES: the open context is an ES one.
  static void SetGLES(bool on);
  static bool IsGLES();
  // "OpenGL ..." version and renderer of the context, for the start-up log line.
  static std::string Description();
};

// ---------------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------------

enum class TextureWrapMode { Repeat, Clamp };
enum class FilterMode { Point, Bilinear, Trilinear };
// RGBA32: four bytes per pixel; RGBAFloat: four floats; R8: one byte, drawn and read as grey
// (a font atlas's coverage, the city's grey pictures).
enum class TextureFormat { RGBA32, RGBAFloat, R8 };
enum class RenderTextureFormat { Default, ARGB32, ARGBFloat };

// Base of everything a material or the UI can sample.
class Texture {
 public:
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  FilterMode filterMode = FilterMode::Bilinear;
  std::string name;

  // The GL texture name, uploading pending pixels first; 0 without a context.
  virtual unsigned GetNativeTexturePtr() const = 0;
  // True when every pixel of the GPU copy is known to be at full opacity, so whatever it covers
  // is hidden (the UI skips drawing the scene there).
  virtual bool opaque() const { return false; }

 protected:
  Texture() = default;
  void ApplySamplerState(bool hasMips) const;  // wrap and filter onto the bound texture

  int width_ = 0;
  int height_ = 0;
  mutable unsigned glTexture_ = 0;
  mutable unsigned generation_ = 0;  // context the GL texture belongs to
  mutable TextureWrapMode appliedWrap_ = TextureWrapMode::Repeat;
  mutable FilterMode appliedFilter_ = FilterMode::Bilinear;
  // filterMode as drawn: trilinear only while RenderSettings::trilinearFiltering allows it.
  FilterMode DrawnFilter() const;
  mutable bool samplerApplied_ = false;
};

// A 2D image kept in memory, uploaded to the GPU by Apply (or when first drawn). Pixel (0, 0) is
// the bottom-left one. GPU work (Apply, ReadPixels, drawing) belongs to the main thread.
class Texture2D : public Texture {
 public:
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);
  // A texture of these pixels in the format's layout, rows bottom first (RGBA8 or R8 coverage).
  Texture2D(int width, int height, TextureFormat format, const void* pixels, bool mipChain = false);
  ~Texture2D() override;

  // Reads an image file (PNG or JPEG): a full path, or nullptr when it is missing or undecodable.
  static std::shared_ptr<Texture2D> LoadFromFile(const std::string& path);
  // The same for a path inside the content folder.
  static std::shared_ptr<Texture2D> Load(std::string_view contentPath);

  TextureFormat format() const { return format_; }
  bool mipChain() const { return mipChain_; }

  // Decodes PNG or JPEG bytes; the texture becomes RGBA32 of the image's size, uploaded when first
  // drawn (so decoding may run on a worker thread). False (texture unchanged) for non-images.
  bool LoadImage(const std::vector<std::uint8_t>& bytes);
  bool LoadImage(std::string_view bytes);
  // PNG bytes of the pixels (R8 as grey, RGBA32 and RGBAFloat as 8-bit RGBA, top row first).
  std::vector<std::uint8_t> EncodeToPNG() const;
  // The same PNG packed for a picture that is mostly transparent black and flat colour (a decal
  // texture): rows of zeros cost next to nothing and nothing is searched; larger files otherwise.
  // A non-empty `key` adds a text note holding `text` (what the picture was made from).
  std::vector<std::uint8_t> EncodeToSparsePNG(std::string_view key = {}, std::string_view text = {}) const;
  // The note called `key` in PNG bytes, nullopt when there is none.
  static std::optional<std::string> PngText(std::string_view png, std::string_view key);

  // Pixel access; coordinates outside the image wrap or clamp as wrapMode says.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& color);
  std::vector<Color32> GetPixels32() const;
  void SetPixels32(const std::vector<Color32>& colors);
  // Raw pixels in the texture's format, rows bottom first (a glyph or sprite atlas).
  const std::vector<std::uint8_t>& GetRawTextureData() const { return data_; }
  void LoadRawTextureData(const void* data, std::size_t size);
  // Changes size and format; pixels become transparent black.
  void Reinitialize(int width, int height, TextureFormat format, bool mipChain);

  // Copies `rect` of RenderTexture::active (the frame buffer when none) into this texture at
  // (destX, destY), converting to its format. Apply uploads the change.
  void ReadPixels(const Rect& rect, int destX, int destY);
  // Uploads the pixels (and makes mipmaps when the texture has a mip chain). With
  // makeNoLongerReadable the CPU copy is freed once uploaded: pixel reads then give nothing and
  // writes are ignored until Reinitialize or LoadImage, and a lost context cannot get it back.
  void Apply(bool makeNoLongerReadable = false);
  // Whether the pixels are kept in memory (see Apply).
  bool isReadable() const { return readable_; }
  // Makes width x height pixels of the texture's format (rows bottom first) its content, uploaded
  // at once from the caller's memory with no copy kept, as Apply(true) leaves it: for an atlas that
  // keeps its own pixels. Without a context they are copied and uploaded when first drawn.
  // With pixels nullptr the GPU copy is made at that size with undefined content, to be filled
  // by UploadRegion (nothing is kept without a context: GetNativeTexturePtr then gives 0).
  void UploadPixels(int width, int height, const void* pixels);
  // Uploads w x h pixels of the texture's format (rows bottom first) from the caller's memory into
  // the rectangle at (x, y) of the GPU copy, with no copy kept. False without a GPU copy in the
  // current context or when the rectangle is not inside the texture.
  bool UploadRegion(int x, int y, int w, int h, const void* pixels);

  unsigned GetNativeTexturePtr() const override;
  // Known from the last whole upload: none yet, or a region uploaded since, gives false.
  bool opaque() const override { return opaque_; }

 private:
  std::size_t PixelSize() const;
  std::size_t Index(int x, int y) const;
  void Upload() const;
  void UploadFrom(const void* pixels) const;
  void FreePixels() const;

  TextureFormat format_;
  bool mipChain_;
  mutable std::vector<std::uint8_t> data_;  // freed by the upload when not to be kept
  mutable bool dirty_ = true;
  mutable bool readable_ = true;
  mutable bool releaseAfterUpload_ = false;
  mutable bool opaque_ = false;
};

// A texture the GPU draws into (a camera's target). One sample; depth buffer when depth > 0.
class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::Default);
  ~RenderTexture() override;

  // The render texture that ReadPixels reads from; nullptr reads the frame buffer.
  static inline RenderTexture* active = nullptr;

  int depth() const { return depth_; }
  RenderTextureFormat format() const { return format_; }
  bool isFloat() const { return format_ == RenderTextureFormat::ARGBFloat; }
  int antiAliasing = 1;  // kept for content; always one sample

  // Makes the GPU surfaces now (they are made on first use otherwise); false without a context.
  bool Create();
  void Release();
  bool IsCreated() const;

  unsigned GetNativeTexturePtr() const override;
  // The GL frame buffer that draws into it (made on demand); 0 without a context.
  unsigned framebuffer() const;

 private:
  int depth_;
  RenderTextureFormat format_;
  mutable unsigned fbo_ = 0;
  mutable unsigned depthBuffer_ = 0;
};

// A rectangle of a texture, as the UI draws it.
class Sprite {
 public:
  // rect in texture pixels (origin bottom-left; a zero rect means the whole texture); pivot
  // normalised within the rect; border (left, bottom, right, top) in pixels for sliced drawing.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect = {},
                                        Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.f,
                                        Vector4 border = {});

  std::shared_ptr<Texture2D> texture;
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};  // normalised (0..1) within rect
  Vector4 border;
  float pixelsPerUnit = 100.f;
  std::string name;

  // rect divided by the texture size: the texture coordinates the sprite covers.
  Rect uvRect() const;
};

// ---------------------------------------------------------------------------------------------
// Meshes
// ---------------------------------------------------------------------------------------------

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

// Triangle meshes; a triangle is front-facing when its corners run clockwise as seen. Meshes are
// shared by shared_ptr; the primitives are shared too: copy one before changing it.
class Mesh {
 public:
  Mesh() = default;
  Mesh(const Mesh& other);  // a copy with its own GPU buffers
  Mesh& operator=(const Mesh&) = delete;
  ~Mesh();

  std::string name;

  const std::vector<Vector3>& vertices() const { return vertices_; }
  void SetVertices(std::vector<Vector3> v);
  const std::vector<Vector3>& normals() const { return normals_; }
  void SetNormals(std::vector<Vector3> n);
  const std::vector<Vector2>& uv() const { return uv_; }
  void SetUVs(std::vector<Vector2> uv);
  const std::vector<Color32>& colors() const { return colors_; }  // empty: white
  void SetColors(std::vector<Color32> c);
  // Indices of one submesh (three per triangle); setting submesh n makes n + 1 submeshes at least.
  void SetTriangles(std::vector<int> indices, int submesh = 0);
  const std::vector<int>& GetTriangles(int submesh = 0) const;
  std::vector<int> triangles() const;  // every submesh, in order
  int subMeshCount() const { return static_cast<int>(readable_ ? submeshes_.size() : submeshSizes_.size()); }

  // The number of vertices; kept when UploadMeshData frees the arrays.
  int vertexCount() const { return vertexCount_; }
  // Uploads the arrays now (at the first draw when there is no context yet). With
  // markNoLongerReadable they are freed once uploaded: a mesh that is only ever drawn keeps one
  // copy, the GPU's; reads then give empty arrays and a lost context cannot get it back.
  void UploadMeshData(bool markNoLongerReadable);
  bool isReadable() const { return readable_; }

  // Per-vertex normals from the triangles around each vertex (area weighted).
  void RecalculateNormals();
  // bounds := the box around the vertices (SetVertices does this too).
  void RecalculateBounds();
  const Bounds& bounds() const { return bounds_; }
  // The box round its normals (a vertex without one counts as facing up), kept when the arrays
  // are freed: the renderer skips the sun for a mesh turned from it as a whole.
  const Bounds& normalBounds() const { return normalBounds_; }

  // The engine's usual primitives: a unit cube; a 1 x 1 quad in the XY plane facing -Z (seen by
  // a camera looking down +Z); a 10 x 10 plane on XZ facing up; a cylinder and a capsule of
  // height 2 and radius 0.5 along Y; a sphere of radius 0.5.
  static std::shared_ptr<Mesh> Cube();
  static std::shared_ptr<Mesh> Quad();
  static std::shared_ptr<Mesh> Plane();
  static std::shared_ptr<Mesh> Cylinder();
  static std::shared_ptr<Mesh> Sphere();
  static std::shared_ptr<Mesh> Capsule();
  static std::shared_ptr<Mesh> Primitive(PrimitiveType type);
  // A round primitive with `segments` round it (made a multiple of 4, so its box stays the same)
  // instead of the usual 24: small parts that look the same with a tenth of the triangles.
  static std::shared_ptr<Mesh> Primitive(PrimitiveType type, int segments);

  // ---- used by the renderer ----
  // Binds the vertex array with current buffers (uploading changes); false without a context.
  bool Bind() const;
  // First index (in the index buffer) and count of a submesh.
  std::pair<int, int> SubmeshRange(int submesh) const;

 private:
  void ReleaseGpu() const;
  void FreeArrays() const;
  void RecalculateNormalBounds();

  mutable std::vector<Vector3> vertices_;
  mutable std::vector<Vector3> normals_;
  mutable std::vector<Vector2> uv_;
  mutable std::vector<Color32> colors_;
  mutable std::vector<std::vector<int>> submeshes_;
  mutable std::vector<int> submeshSizes_;  // index counts, once the arrays are freed
  Bounds bounds_;
  Bounds normalBounds_{Vector3::up, Vector3::zero};
  int vertexCount_ = 0;
  mutable bool readable_ = true;
  mutable bool releaseAfterUpload_ = false;
  mutable bool dirty_ = true;
  mutable unsigned vao_ = 0, vbo_ = 0, ebo_ = 0, generation_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Shaders and materials
// ---------------------------------------------------------------------------------------------

struct ShaderDefinition;  // the built-in sources and property table

// A built-in shader, found by name: "Standard", "Unlit", "Unlit/Transparent", "UI",
// "Tarvello/Decal Clipping". Shared by every material that uses it.
class Shader {
 public:
  // The shader of that name, or nullptr (with an error logged once) for an unknown name.
  static std::shared_ptr<Shader> Find(std::string_view name);
  // A small integer for a property name; the same name gives the same id everywhere.
  static int PropertyToID(std::string_view name);
  static const std::string& PropertyName(int id);

  const std::string& name() const;
  int renderQueue() const;

  const ShaderDefinition& definition() const { return *def_; }
  explicit Shader(const ShaderDefinition* def) : def_(def) {}

 private:
  const ShaderDefinition* def_;
};

// Render queues: opaque geometry draws first, front to back in state order; from Transparent on,
// objects blend and draw from the farthest to the nearest.
namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;
inline constexpr int Overlay = 4000;
}  // namespace RenderQueue

// Named properties for a shader: colours and vectors, floats, textures with tiling and offset.
// Copying a material copies its properties (textures stay shared).
class Material {
 public:
  explicit Material(std::shared_ptr<Shader> shader);
  Material(const Material& other);
  Material& operator=(const Material&) = delete;

  // A shared white "Standard" material, the default of new primitives.
  static std::shared_ptr<Material> Default();

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  // Changing the shader resets renderQueue to the shader's.
  void SetShader(std::shared_ptr<Shader> shader);
  // From RenderQueue::Transparent on, the material blends and sorts far to near.
  int renderQueue = RenderQueue::Geometry;
  bool transparent() const { return renderQueue >= 2500; }
  // Drawn from both sides whatever the shader culls: a shell seen from inside (a car's body
  // from the driver's seat).
  bool doubleSided = false;

  void SetColor(std::string_view name, const Color& c) { SetColor(Shader::PropertyToID(name), c); }
  void SetColor(int id, const Color& c);
  Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
  Color GetColor(int id) const;
  void SetVector(std::string_view name, const Vector4& v) { SetVector(Shader::PropertyToID(name), v); }
  void SetVector(int id, const Vector4& v);
  Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
  Vector4 GetVector(int id) const;
  void SetFloat(std::string_view name, float f) { SetFloat(Shader::PropertyToID(name), f); }
  void SetFloat(int id, float f);
  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
  float GetFloat(int id) const;
  // nullptr clears the texture: the shader's default shows (white, or nothing for "_DecalTex").
  void SetTexture(std::string_view name, std::shared_ptr<Texture> t) { SetTexture(Shader::PropertyToID(name), std::move(t)); }
  void SetTexture(int id, std::shared_ptr<Texture> t);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
  std::shared_ptr<Texture> GetTexture(int id) const;
  // Tiling and offset of a texture property: uv' = uv * scale + offset.
  void SetTextureScale(std::string_view name, Vector2 scale);
  Vector2 GetTextureScale(std::string_view name) const;
  void SetTextureOffset(std::string_view name, Vector2 offset);
  Vector2 GetTextureOffset(std::string_view name) const;
  // Whether the shader has the property or a value was set on the material.
  bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }
  bool HasProperty(int id) const;

  // Shortcuts for "_Color" and "_MainTex".
  Color color() const { return GetColor(ColorId()); }
  void SetColor(const Color& c) { SetColor(ColorId(), c); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture(MainTexId()); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture(MainTexId(), std::move(t)); }
  Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
  void SetMainTextureScale(Vector2 s) { SetTextureScale("_MainTex", s); }
  Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void SetMainTextureOffset(Vector2 o) { SetTextureOffset("_MainTex", o); }

  std::string name;

  // ---- used by the renderer ----
  struct Property {
    int id = -1;
    Vector4 value;                     // colours and vectors; floats in x
    std::shared_ptr<Texture> texture;  // texture properties
    Vector4 st{1, 1, 0, 0};            // tiling (xy) and offset (zw)
    bool isTexture = false, hasValue = false, hasTexture = false, hasST = false;
  };
  const Property* Find(int id) const;
  // Equal for two materials whose non-instanced state (shader, textures, uniforms) is equal,
  // so their objects can share one draw call.
  const std::string& BatchSignature() const;
  std::size_t BatchHash() const;

 private:
  static int ColorId();
  static int MainTexId();
  Property& Slot(int id);

  std::shared_ptr<Shader> shader_;
  std::vector<Property> properties_;
  mutable std::string signature_;
  mutable std::size_t hash_ = 0;
  mutable bool signatureDirty_ = true;
};

// ---------------------------------------------------------------------------------------------
// Scene components
// ---------------------------------------------------------------------------------------------

// The mesh a renderer on the same object draws.
class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
};

// Draws the MeshFilter's mesh with one material per submesh. Layer (culling) is the GameObject's.
class MeshRenderer : public Component {
 public:
  // The material of submesh 0, shared with whoever else uses it.
  std::shared_ptr<Material> sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> m);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> m);
  // This renderer's own material of submesh 0: a copy of the shared one made on the first call.
  std::shared_ptr<Material> material();
  void SetMaterial(std::shared_ptr<Material> m);
  // Own copies of every material.
  std::vector<std::shared_ptr<Material>> materials();

  bool castShadows = true;
  bool receiveShadows = true;
  // Drawn into the shadow maps instead of the mesh (nullptr: the mesh itself): a coarse stand-in
  // for detail that a shadow map's texels cannot show anyway.
  std::shared_ptr<Mesh> shadowMesh;
  // Not drawn when its box is farther than this from the camera (0: as far as the camera sees);
  // small things that a far camera would not show.
  float cullDistance = 0.f;

  // World-space box around the mesh (empty at the object's position without a mesh).
  Bounds bounds() const;

  // Every active and enabled renderer, in the order they became so.
  static const std::vector<MeshRenderer*>& All();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> owned_;
};

// Solid boxes (in its object's space) that hide whatever is behind them, like a building's walls:
// a perspective camera that draws the object's layer leaves out what they cover whole, while the
// object's MeshRenderer draws. Only for what is opaque and closed on every side a camera can see.
class Occluder : public Component {
 public:
  std::vector<Bounds> boxes;

  static const std::vector<Occluder*>& All();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Creates an object with a MeshFilter (shared primitive mesh) and a MeshRenderer with the default
// material.
GameObject* CreatePrimitive(PrimitiveType type, std::string name = "", Transform* parent = nullptr);

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// Draws the layers of its culling mask into its target texture, or the frame buffer.
class Camera : public Component {
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  bool orthographic = false;
  float orthographicSize = 5.f;  // half of the view's height in world units
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.f;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 0.f};
  int cullingMask = -1;  // bit n draws layer n
  float depth = 0.f;     // lower draws first
  Rect rect{0, 0, 1, 1};  // viewport within the target, normalised
  std::shared_ptr<RenderTexture> targetTexture;
  bool allowMSAA = false;  // kept for content; rendering uses one sample

  // The first active and enabled camera tagged "MainCamera", or nullptr.
  static Camera* main();
  // Every active and enabled camera.
  static const std::vector<Camera*>& allCameras();

  // Draws now, enabled or not (the decal camera renders on demand this way).
  void Render();

  // The target's viewport in pixels; the target is the texture, or the screen.
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  // World to view space (right-handed, looking down -Z) and the GL projection.
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 projectionMatrix() const;

  // Screen points are pixels of the target from its bottom-left corner; z is the distance in
  // front of the camera in world units.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // A ray from the near plane through the point.
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// A flare asset: the image a lens flare draws.
struct Flare {
  std::shared_ptr<Texture> texture;  // nullptr: a soft round glow
  float scale = 1.f;
};

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };
enum class LightRenderMode { Auto, ForcePixel, ForceVertex };

// A light source. The scene is lit by the brightest enabled directional light whose culling mask
// is not empty, and by the few (four) point and spot lights with a non-empty mask nearest to the
// camera whose range reaches the view; those light every layer, diffuse only, fading to nothing at
// their range. A "Standard" material's "_Emission" makes its own colour shine (a lit lamp).
// Shadows: Hard and Soft both take one filtered sample of the shadow maps; Soft draws the moving
// casters' map at twice the texel, so their shadows' edges blend over a wider band.
class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color = Color::white;
  float intensity = 1.f;
  float range = 10.f;
  float spotAngle = 30.f;
  LightShadows shadows = LightShadows::Soft;
  float shadowStrength = 0.8f;
  int cullingMask = -1;
  LightRenderMode renderMode = LightRenderMode::Auto;
  std::shared_ptr<Flare> flare;

  static const std::vector<Light*>& All();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// A camera-facing additive glow at the object's position, drawn after opaque objects and hidden
// behind them; brightness scales its size and light, colour tints it.
class LensFlare : public Component {
 public:
  float brightness = 1.f;
  Color color = Color::white;
  float fadeSpeed = 3.f;  // kept for content; brightness changes show at once
  std::shared_ptr<Flare> flare;

  static const std::vector<LensFlare*>& All();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Scene-wide lighting; new engines start from these defaults.
struct RenderSettings {
  static inline Color ambientSkyColor{0.60f, 0.68f, 0.80f};
  static inline Color ambientEquatorColor{0.50f, 0.50f, 0.50f};
  static inline Color ambientGroundColor{0.30f, 0.28f, 0.26f};
  static inline float ambientIntensity = 1.f;
  // Sky of cameras that clear with CameraClearFlags::Skybox: zenith to horizon to below.
  static inline Color skyColor{0.38f, 0.58f, 0.86f};
  static inline Color horizonColor{0.80f, 0.86f, 0.92f};
  static inline Color groundColor{0.55f, 0.56f, 0.57f};
  static inline bool fog = false;
  static inline Color fogColor{0.78f, 0.84f, 0.90f};
  static inline float fogDensity = 0.01f;  // exponential squared; nothing is drawn where it is whole
  static inline float shadowDistance = 50.f;
  static inline int shadowResolution = 1024;
  // Darkening of walls near y = 0 (contact shading): height over which it fades, and strength.
  static inline float contactShadeHeight = 2.f;
  static inline float contactShadeStrength = 0.35f;
  // Quality of the lit shading, which a weak GPU may lower: the sun's highlights, the sky's
  // gradient in reflections (off: the horizon's colour), blending between the mipmap levels of
  // trilinear textures (off: the nearest level, bilinear).
  static inline bool specular = true;
  static inline bool skyReflection = true;
  static inline bool trilinearFiltering = true;
  // Metres of ground a texel of the baked shadow map of static objects covers: its memory goes
  // with the square of the city's size over this.
  static inline float bakedShadowTexel = 0.2f;
  // Objects that Occluder boxes hide whole are not sent to the GPU (off: for comparisons).
  static inline bool occlusionCulling = true;

  static void Reset();
};

// Counters of the frame being drawn (reset when the cameras start drawing), and the render scale.
namespace Graphics {
int drawCalls();
int batches();  // groups of objects drawn with one call
// Time of each pass of the last frame, for benchmarks: while timing is on, every pass starts and
// ends with a finish, so the figures are the GPU's real cost (and the frame costs a little more).
// Stretching the scene to the frame at a render scale below 1 counts as UI.
enum class Pass { Shadow, Opaque, Transparent, UI, Count };
void SetPassTiming(bool on);
double passMilliseconds(Pass pass);
// Triangles sent to the GPU by a pass of the last frame (instances counted one by one).
long triangles(Pass pass);
// The render scale, for weak GPUs: cameras that draw the screen draw the 3D scene at this
// fraction of its width and height and it is stretched to the full frame, under a UI that is
// always drawn at full size. 1 by default; clamped to kMinRenderScale..1.
inline constexpr float kMinRenderScale = 0.25f;
void SetRenderScale(float scale);
float renderScale();
// The shadows of static objects (GameObject::isStatic) are drawn once into a map of the whole
// scene and kept while those objects and the sun stay as they are: the number of such bakes
// since the program started, and the milliseconds the last one took (with a finish around it).
int shadowBakes();
double lastBakeMilliseconds();
}  // namespace Graphics

// ---------------------------------------------------------------------------------------------
// UI drawing backend
// ---------------------------------------------------------------------------------------------

struct UIVertex {
  Vector2 position;  // screen pixels, origin bottom-left
  Vector2 uv;
  Color32 color;
};

class UIBatch {
 public:
  // Starts a screen-space pass into the current screen target (or a RenderTexture when given).
  static void Begin(int width, int height, RenderTexture* target = nullptr);
  // Queues quads (4 vertices each, in order bottom-left, top-left, top-right, bottom-right) with a
  // texture (nullptr = plain white) and an optional clip rectangle in screen pixels; consecutive
  // draws with the same texture and clip merge into one draw call. `alphaOnly` marks a font atlas
  // whose red channel is coverage.
  static void Draw(const Texture* texture, const UIVertex* vertices, size_t count, const Rect* clip = nullptr,
                   bool alphaOnly = false);
  static void End();  // flushes
  static int drawCallsLastFrame();
  // Screen rectangles (pixels, origin bottom-left) that this frame's UI covers with fully opaque
  // pixels, set before the frame's cameras draw: the cameras that draw the screen skip them.
  // They hold for the one frame drawn next.
  static void SetOpaqueAreas(std::vector<Rect> areas);
  static const std::vector<Rect>& opaqueAreas();
};
