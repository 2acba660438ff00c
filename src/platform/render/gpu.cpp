// GL state cache, programs, default textures, the frame buffer and counters.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/core/code_pages.h"
#include "platform/render/gpu.h"

namespace gpu {
namespace {

// What the module believes the GL context holds, plus the objects it made there. The setters below
// compare with it and skip calls that would change nothing, so a GL call that goes around them
// leaves it wrong. Assigning a fresh State is how a new or lost context is handled.
struct State {
  bool ready = false;
  bool es = false;
  bool canReleaseCompiler = false;  // ES, GL 4.1 or its ES compatibility extension
  bool compiled = false;            // a program was linked since the code pages were given back
  unsigned generation = 0;
  GLuint program = 0;
  std::array<GLuint, 16> textures{};  // by unit (ES 3.0 has 16 for fragment shaders)
  int activeUnit = -1;
  // -1 matches no real setting, so the first call of each setter in a new context reaches GL
  // whatever it asks for.
  int blend = -1;
  int depthTest = -1, depthWrite = -1;
  int cull = -1;
  int scissor = -1;
  // Not 0, because 0 is a real frame buffer (the window's); with ~0u the first BindFramebuffer
  // goes through even for 0.
  GLuint fbo = ~0u;
  // The frame buffer.
  GLuint screenFbo = 0, screenColor = 0, screenDepth = 0;
  bool screenColorSmall = false;  // another colour buffer is attached (AttachScreenColor)
  int screenWidth = 0, screenHeight = 0;
  // The smaller frame of the scene at a render scale below 1.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  int sceneWidth = 0, sceneHeight = 0;
  GLuint frameUbo = 0, instanceBuffer = 0;
  std::array<GLuint, 2> defaults{};
  // By shader, variant and the frame constants compiled in (0: none).
  std::map<std::tuple<const ShaderDefinition*, unsigned, std::size_t>, Program> programs;
  FrameConstants constants;
  int drawCalls = 0, batches = 0, uiDrawCalls = 0;
};
State g;
bool g_noDevice = false;
// Kept outside State, like g_noDevice, so a new or lost context does not reset it.
float g_renderScale = 1.f;

// Returns 0 after logging when the source does not compile; the failed shader object is already
// deleted then, so the caller has nothing to free.
GLuint Compile(GLenum stage, const std::string& source, const std::string& name) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error("Shader \"" + name + "\" does not compile: " + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Builds one variant and leaves it as the program in use. A failure gives a Program with id 0,
// which GetProgram stores and turns into nullptr. The constants go into the fragment source alone;
// the vertex shader reads the block.
Program Link(const ShaderDefinition& def, unsigned variant, const std::string& constants) {
  Program p;
  GLuint vs = Compile(GL_VERTEX_SHADER, ShaderSource(def, false, g.es, variant), def.name);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, ShaderSource(def, true, g.es, variant, constants), def.name);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return p;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  glLinkProgram(prog);
  // Attached shaders are only marked for deletion here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  // The driver's compiler keeps its library of built-in functions (megabytes) until told it may
  // go; programs are few and linked as they are first drawn, so it goes after each link. The pages
  // of the compiler's code that the link and the first draws touch (a software driver's is tens of
  // megabytes) go when the next camera starts drawing.
  if (g.canReleaseCompiler) glReleaseShaderCompiler();
  g.compiled = true;
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(prog, sizeof log, nullptr, log);
    Log::Error("Shader \"" + def.name + "\" does not link: " + log);
    glDeleteProgram(prog);
    return p;
  }
  p.id = prog;
  // glUniform1i acts on the program in use, so this has to come before the sampler units are set.
  // Going through the cache keeps g.program right for the next draw.
  UseProgram(prog);
  if (GLuint block = glGetUniformBlockIndex(prog, "Frame"); block != GL_INVALID_INDEX)
    glUniformBlockBinding(prog, block, 0);
  if (GLint shadow = glGetUniformLocation(prog, "_ShadowMap"); shadow >= 0) glUniform1i(shadow, kShadowUnit);
  if (GLint baked = glGetUniformLocation(prog, "_BakedShadowMap"); baked >= 0) glUniform1i(baked, kBakedShadowUnit);
  // Unit 0 is the scratch unit, so material textures count up from 1 in the order of the
  // properties. A seventh non-instanced texture would land on kShadowUnit (7).
  int unit = 1;
  for (const auto& prop : def.properties) {
    Program::MaterialUniform u{&prop, Shader::PropertyToID(prop.name), glGetUniformLocation(prog, prop.name), -1, 0};
    // Per-instance properties are no uniforms of the material; leaving before unit++ means they
    // use up no texture unit either.
    if (prop.instanceSlot >= 0) continue;
    if (prop.kind == PropertyKind::Texture) {
      u.unit = unit++;
      // The tiling and offset of a texture property named _Tex are looked up as the uniform
      // _Tex_ST.
      u.stLocation = glGetUniformLocation(prog, (std::string(prop.name) + "_ST").c_str());
      if (u.location >= 0) glUniform1i(u.location, u.unit);
    }
    // Uniforms the linker dropped have location -1. A property with neither location is left out,
    // so ApplyMaterial spends no lookup on it; its texture unit stays reserved.
    if (u.location >= 0 || u.stLocation >= 0) p.uniforms.push_back(u);
  }
  return p;
}

GLuint MakeTexture1x1(const std::uint8_t rgba[4]) {
  GLuint t = 0;
  glGenTextures(1, &t);
  BindTexture(kScratchUnit, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return t;
}

}  // namespace

bool Ready() { return g.ready; }
void SetNoDevice(bool on) { g_noDevice = on; }
bool NoDevice() { return g_noDevice; }
unsigned Generation() { return g.generation; }
bool IsES() { return g.es; }

// Call with the new context current. The old State is overwritten without deleting its GL names,
// since they belonged to another context; the raised generation tells holders of such names that
// theirs are dead.
void OnContextCreated() {
  const unsigned generation = g.generation + 1;
  g = State{};
  g.generation = generation;
  g.ready = true;
  g.es = !epoxy_is_desktop_gl();
  g.canReleaseCompiler = g.es || epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_ES2_compatibility");
  // Rows are packed without padding. GL's default of 4 would expect a row of three 1-byte pixels
  // to take 4 bytes and would skew uploads and reads of such widths.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glFrontFace(GL_CW);  // front faces run clockwise on screen
  const std::uint8_t white[4] = {255, 255, 255, 255}, clear[4] = {0, 0, 0, 0};
  g.defaults[0] = MakeTexture1x1(white);
  g.defaults[1] = MakeTexture1x1(clear);
  glGenBuffers(1, &g.frameUbo);
  glBindBuffer(GL_UNIFORM_BUFFER, g.frameUbo);
  // Only reserves the size; UploadFrameUniforms fills it. Binding point 0 below is the one Link
  // gives to the Frame block of each program.
  glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUniforms), nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, g.frameUbo);
  glGenBuffers(1, &g.instanceBuffer);
  // Loading and starting the driver touched much of its code (a software driver's compiler alone
  // maps tens of megabytes) that drawing does not run; what it does run is mapped again on use.
  CodePages::Release();
}

// Makes no GL calls, as the names are gone with their context. Ready() turns false, and the
// generation stays until OnContextCreated raises it.
void OnContextLost() {
  const unsigned generation = g.generation;
  g = State{};
  g.generation = generation;
}

Target ScreenTarget() { return {g.screenFbo, g.screenWidth, g.screenHeight}; }

// Gives the screen's colour and depth buffers new storage, which discards their contents, then
// clears them. A call with the size already in place returns early and leaves the picture alone.
void ResizeScreen(int width, int height) {
  if (!g.ready || width <= 0 || height <= 0) return;
  if (width == g.screenWidth && height == g.screenHeight && g.screenFbo) return;
  if (!g.screenFbo) {
    glGenFramebuffers(1, &g.screenFbo);
    glGenRenderbuffers(1, &g.screenColor);
    glGenRenderbuffers(1, &g.screenDepth);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, g.screenColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  g.screenColorSmall = false;
  glBindRenderbuffer(GL_RENDERBUFFER, g.screenDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  BindFramebuffer(g.screenFbo);
  // Attaches the module's own colour buffer again, so a buffer given to AttachScreenColor has to
  // be attached anew after a resize.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.screenColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.screenDepth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::Error("The frame buffer of " + std::to_string(width) + "x" + std::to_string(height) + " is incomplete");
  g.screenWidth = width;
  g.screenHeight = height;
  // glClear obeys the scissor rectangle and the depth mask, so both are opened first; otherwise
  // part of the new buffers could stay undefined.
  SetScissor(false);
  SetDepth(true, true);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void AttachScreenColor(GLuint color) {
  if (!g.ready || !g.screenFbo) return;
  // Storage changes only when switching between the own buffer and a foreign one; going from one
  // foreign buffer to another just attaches it. For a 1920x1080 screen the own buffer shrinks from
  // 8,294,400 bytes of pixels to 4. Its old picture is lost either way.
  if (g.screenColorSmall != (color != 0)) {
    glBindRenderbuffer(GL_RENDERBUFFER, g.screenColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, color ? 1 : g.screenWidth, color ? 1 : g.screenHeight);
    g.screenColorSmall = color != 0;
  }
  BindFramebuffer(g.screenFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color ? color : g.screenColor);
}

// Rounds the scaled size to whole pixels, at least 1: a 1366x768 screen at 0.75 gives 1024.5 and
// 576, so 1025x576. When the result is no smaller than the screen, the screen itself is returned.
// Making or resizing the frame changes the bound frame buffer and the scratch unit's texture.
Target SceneTarget() {
  const int width = std::max(1, static_cast<int>(g.screenWidth * g_renderScale + 0.5f));
  const int height = std::max(1, static_cast<int>(g.screenHeight * g_renderScale + 0.5f));
  if (!g.ready || !g.screenFbo || (width >= g.screenWidth && height >= g.screenHeight)) return ScreenTarget();
  if (width == g.sceneWidth && height == g.sceneHeight && g.sceneFbo) return {g.sceneFbo, width, height};
  if (!g.sceneFbo) {
    glGenFramebuffers(1, &g.sceneFbo);
    glGenTextures(1, &g.sceneColor);
    glGenRenderbuffers(1, &g.sceneDepth);
  }
  BindTexture(kScratchUnit, g.sceneColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter wants mipmaps, which this texture has none of, and would leave it
  // unreadable. Clamping keeps linear filtering at an edge from mixing in the opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, g.sceneDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  BindFramebuffer(g.sceneFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.sceneColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.sceneDepth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("The scene frame of " + std::to_string(width) + "x" + std::to_string(height) + " is incomplete");
    return ScreenTarget();
  }
  // Recorded after the completeness check, so a size that failed is tried again on the next call
  // while the screen stands in for it.
  g.sceneWidth = width;
  g.sceneHeight = height;
  return {g.sceneFbo, width, height};
}

// 0 until SceneTarget has made a smaller frame; the name stays when the scale goes back to 1, so
// it does not tell whether the current frame was drawn there.
GLuint SceneTexture() { return g.sceneColor; }

Target TargetOf(const RenderTexture* texture) {
  if (!texture) return ScreenTarget();
  return {texture->framebuffer(), texture->width(), texture->height()};
}

// `out` needs w * h * 4 bytes, as rows are packed without padding. Frame buffer 0 counts as no
// target, which also covers a screen not yet sized. The target stays bound afterwards.
bool ReadRGBA8(const Target& t, int x, int y, int w, int h, std::uint8_t* out, bool bgra) {
  if (!g.ready || !t.fbo || w <= 0 || h <= 0) return false;
  BindFramebuffer(t.fbo);
  glReadPixels(x, y, w, h, bgra ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, out);
  return glGetError() == GL_NO_ERROR;
}

// As ReadRGBA8, but `out` needs room for w * h * 4 floats.
bool ReadRGBAFloat(const Target& t, int x, int y, int w, int h, float* out) {
  if (!g.ready || !t.fbo || w <= 0 || h <= 0) return false;
  BindFramebuffer(t.fbo);
  glReadPixels(x, y, w, h, GL_RGBA, GL_FLOAT, out);
  return glGetError() == GL_NO_ERROR;
}

void UseProgram(GLuint program) {
  if (g.program == program) return;
  g.program = program;
  glUseProgram(program);
}

void BindTexture(int unit, GLuint texture) {
  // The scratch unit is not skipped, because the upload that follows writes to the active unit.
  // With texture 5 already on unit 0 but unit 3 active, returning here would send glTexImage2D to
  // unit 3's texture.
  if (g.textures[unit] == texture && unit != kScratchUnit) return;
  if (g.activeUnit != unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    g.activeUnit = unit;
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  g.textures[unit] = texture;
}

// For a texture being deleted: GL unbinds it and may hand out the same name again, and a stale
// entry would make BindTexture skip binding the new texture.
void ForgetTexture(GLuint texture) {
  for (auto& t : g.textures)
    if (t == texture) t = 0;
}

// With Alpha, a source alpha of 0.5 over a target alpha of 0.5 leaves 0.5 + 0.5 * 0.5 = 0.75. The
// last branch adds the colours unweighted and keeps the target's alpha as it was.
void SetBlend(BlendMode mode) {
  const int m = static_cast<int>(mode);
  if (g.blend == m) return;
  g.blend = m;
  if (mode == BlendMode::Off) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  if (mode == BlendMode::Alpha)  // straight alpha; the target's alpha accumulates coverage
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  else
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
}

// The test and the mask are cached apart, but GL writes no depth while the test is disabled, so
// (false, true) does not fill the depth buffer. Less-or-equal lets a surface drawn again at the
// same depth pass.
void SetDepth(bool test, bool write) {
  if (g.depthTest != test) {
    g.depthTest = test;
    if (test) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
  }
  if (g.depthWrite != write) {
    g.depthWrite = write;
    glDepthMask(write ? GL_TRUE : GL_FALSE);
  }
}

void SetCull(Cull mode, bool mirrored) {
  // Mode and mirroring share one number: Back is 2, Back mirrored 3, Front 4, Front mirrored 5. A
  // change of either reaches GL, including the winding.
  const int c = static_cast<int>(mode) * 2 + (mirrored ? 1 : 0);
  if (g.cull == c) return;
  g.cull = c;
  if (mode == Cull::Off) {
    glDisable(GL_CULL_FACE);
    return;
  }
  glEnable(GL_CULL_FACE);
  glCullFace(mode == Cull::Back ? GL_BACK : GL_FRONT);
  // A mirroring transform turns clockwise triangles anticlockwise.
  glFrontFace(mirrored ? GL_CCW : GL_CW);
}

void SetScissor(bool enabled, int x, int y, int w, int h) {
  // The cache holds just on or off, so the rectangle is sent on every enabling call, before the
  // early return.
  if (enabled) glScissor(x, y, w, h);
  if (g.scissor == static_cast<int>(enabled)) return;
  g.scissor = enabled;
  if (enabled)
    glEnable(GL_SCISSOR_TEST);
  else
    glDisable(GL_SCISSOR_TEST);
}

// Binds for reading and drawing together. Code that binds the two apart, as window::Present does,
// must call ForgetFramebuffer, or a later call here could be skipped wrongly.
void BindFramebuffer(GLuint fbo) {
  if (g.fbo == fbo) return;
  g.fbo = fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

void ForgetFramebuffer() { g.fbo = ~0u; }

GLuint DefaultTextureId(DefaultTexture which) { return g.defaults[static_cast<int>(which)]; }

GLint Program::Location(const char* name) const { return id ? glGetUniformLocation(id, name) : -1; }

// The pointer stays good while other programs are added, as map nodes do not move, but
// UploadFrameUniforms can erase the entry, so fetch it again after an upload.
const Program* GetProgram(const ShaderDefinition& def, unsigned variant) {
  if (!g.ready) return nullptr;
  const bool readsFrame = def.kind == ShaderKind::Mesh || def.kind == ShaderKind::Sky;
  const std::size_t constants = readsFrame ? g.constants.key() : 0;
  // Bits the shader does not know are masked off, so that they make no duplicates: with keywords
  // 0b011, variant 0b101 becomes 0b001.
  const auto key = std::tuple{&def, variant & def.keywords, constants};
  auto it = g.programs.find(key);
  if (it == g.programs.end())
    it = g.programs.emplace(key, Link(def, std::get<1>(key), constants ? g.constants.text() : std::string())).first;
  // A failed link stays in the map with id 0, so it is not compiled and logged again at each draw.
  return it->second.id ? &it->second : nullptr;
}

// The program must be in use already, since glUniform writes to the current one. A texture
// property whose texture is missing or has no GL name yet gets the default texture, though a
// property that was found keeps its own tiling.
void ApplyMaterial(const Program& program, const Material* material) {
  for (const auto& u : program.uniforms) {
    const Material::Property* p = material ? material->Find(u.id) : nullptr;
    if (u.property->kind == PropertyKind::Texture) {
      GLuint id = p && p->texture ? p->texture->GetNativeTexturePtr() : 0;
      if (!id) id = DefaultTextureId(u.property->texture);
      BindTexture(u.unit, id);
      if (u.stLocation >= 0) {
        const Vector4 st = p ? p->st : Vector4{1, 1, 0, 0};
        glUniform4f(u.stLocation, st.x, st.y, st.z, st.w);
      }
    } else {
      const Vector4 v = p && p->hasValue ? p->value : u.property->value;
      if (u.property->kind == PropertyKind::Float)
        glUniform1f(u.location, v.x);
      else
        glUniform4f(u.location, v.x, v.y, v.z, v.w);
    }
  }
}

namespace {

// The #define lines for the members that stay put; empty when one is not a finite number. A
// member the lines give in part names the block's own for the rest (a macro does not expand
// within itself).
std::string ConstantLines(const FrameUniforms& u) {
  std::string out;
  auto number = [&](float f) {
    char buf[32];
    // to_chars writes the shortest text that reads back as the same float and ignores the locale,
    // so no decimal comma can slip in. 1.f becomes "1", which a vec4 constructor accepts.
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    out.append(buf, r.ptr);
  };
  // The components before `from` stay the block's own.
  auto line = [&](const char* name, const float* v, int from = 0) {
    // With from = 2 and the last two values 0.5 and 0.25, _ShadowDepth becomes: #define
    // _ShadowDepth vec4(_ShadowDepth.xy, 0.5, 0.25).
    out += "#define ";
    out += name;
    out += " vec4(";
    if (from) out += std::string(name) + "." + std::string("xyzw", from) + ", ";
    for (int i = from; i < 4; ++i) {
      if (i > from) out += ", ";
      number(v[i]);
    }
    out += ")\n";
  };
  // Infinity and NaN have no GLSL literal. The empty result makes Update compile nothing in, and
  // the shaders read the block.
  for (const float* block : {u.shadowGround, u.bakedShadowST, u.shadowDepth, u.lightDir, u.lightColor, u.ambientSky,
                             u.ambientEquator, u.ambientGround, u.skyTop, u.skyHorizon, u.skyBottom, u.fog, u.contactParams})
    for (int i = 0; i < 4; ++i)
      if (!std::isfinite(block[i])) return {};
  line("_ShadowGround", u.shadowGround);
  line("_BakedShadowST", u.bakedShadowST);
  line("_ShadowDepth", u.shadowDepth, 2);  // x, y: the frame's map, fitted every frame
  line("_LightDir", u.lightDir);
  line("_LightColor", u.lightColor);
  line("_AmbientSky", u.ambientSky);
  line("_AmbientEquator", u.ambientEquator);
  line("_AmbientGround", u.ambientGround);
  line("_SkyTop", u.skyTop);
  line("_SkyHorizon", u.skyHorizon);
  line("_SkyBottom", u.skyBottom);
  line("_Fog", u.fog);
  line("_ContactParams", u.contactParams);
  return out;
}

}  // namespace

// The first set is compiled in at once because activeRun_ starts at kSettle. If it changes after
// 50 uploads, the key drops to 0, and the new set must come 120 times in a row to get a key. If it
// had held for 120, the new set would take over directly. Keys count up and are not reused.
void FrameConstants::Update(const FrameUniforms& u) {
  std::string text = ConstantLines(u);
  if (!text.empty() && text == text_) {
    activeRun_ = std::min(activeRun_ + 1, kSettle);
    candidateRun_ = 0;
    return;
  }
  // Any difference from the previous candidate starts the count over, so values that move every
  // frame do not settle.
  if (text != candidate_) candidate_ = text, candidateRun_ = 0;
  ++candidateRun_;
  if (!text.empty() && (activeRun_ >= kSettle || candidateRun_ >= kSettle)) {
    active_ = ++generation_;
    text_ = std::move(text);
    activeRun_ = 1;
    candidateRun_ = 0;
  } else if (active_) {
    active_ = 0;
    text_.clear();
    activeRun_ = 0;
  }
}

// Call before fetching the programs of a view: it may change the constants' key, which GetProgram
// looks up by, and delete programs. Those with key 0 read everything from the block and are kept
// for the next unsettled stretch.
void UploadFrameUniforms(const FrameUniforms& u) {
  if (g.compiled) {
    g.compiled = false;
    CodePages::Release();
  }
  glBindBuffer(GL_UNIFORM_BUFFER, g.frameUbo);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof u, &u);
  const std::size_t before = g.constants.key();
  g.constants.Update(u);
  // The programs made with constants that no longer hold go.
  if (g.constants.key() == before || !before) return;
  // Releases the current program before it may be deleted, and clears the cached id: GL can reuse
  // a deleted name, and UseProgram would then take the new program for the one in use.
  UseProgram(0);
  for (auto it = g.programs.begin(); it != g.programs.end();) {
    if (std::get<2>(it->first) == before) {
      if (it->second.id) glDeleteProgram(it->second.id);
      it = g.programs.erase(it);
    } else {
      ++it;
    }
  }
}

GLuint InstanceBuffer() { return g.instanceBuffer; }

void CountDraw() { ++g.drawCalls; }
void CountBatch() { ++g.batches; }
// A UI draw counts in both totals: 5 other draws and 3 of the UI give 8 draw calls, 3 of them UI.
void CountUIDraw() {
  ++g.uiDrawCalls;
  ++g.drawCalls;
}
namespace {
bool g_passTiming = false;
std::array<double, static_cast<int>(Graphics::Pass::Count)> g_passMs{};
std::array<long, static_cast<int>(Graphics::Pass::Count)> g_triangles{};

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

PassTimer::PassTimer(Graphics::Pass pass) : pass_(pass) {
  if (!g_passTiming) return;
  glFinish();  // what came before is not this pass's
  start_ = NowMs();
}

// A negative start_ means timing was off when the scope began, so switching it on midway adds no
// bogus time. glFinish waits for the pass's own drawing, and several scopes of one pass add up.
PassTimer::~PassTimer() {
  if (start_ < 0) return;
  glFinish();
  g_passMs[static_cast<int>(pass_)] += NowMs() - start_;
}

void CountTriangles(Graphics::Pass pass, long count) { g_triangles[static_cast<int>(pass)] += count; }

void ResetCounters() {
  g.drawCalls = g.batches = g.uiDrawCalls = 0;
  g_passMs = {};
  g_triangles = {};
}
int DrawCalls() { return g.drawCalls; }
int Batches() { return g.batches; }
int UIDrawCalls() { return g.uiDrawCalls; }

}  // namespace gpu

int Graphics::drawCalls() { return gpu::DrawCalls(); }
int Graphics::batches() { return gpu::Batches(); }
void Graphics::SetPassTiming(bool on) { gpu::g_passTiming = on; }
double Graphics::passMilliseconds(Pass pass) {
  const int i = static_cast<int>(pass);
  return i >= 0 && i < static_cast<int>(Pass::Count) ? gpu::g_passMs[i] : 0.0;
}
// Takes effect when SceneTarget is next called, which resizes the smaller frame; values above 1
// become 1, so the scene is not drawn larger than the screen.
void Graphics::SetRenderScale(float scale) { gpu::g_renderScale = std::clamp(scale, kMinRenderScale, 1.f); }
float Graphics::renderScale() { return gpu::g_renderScale; }
long Graphics::triangles(Pass pass) {
  const int i = static_cast<int>(pass);
  return i >= 0 && i < static_cast<int>(Pass::Count) ? gpu::g_triangles[i] : 0;
}
