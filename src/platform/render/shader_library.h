#pragma once
// The built-in shaders: GLSL bodies with their property tables (shader.cpp). Internal to the
// render module; the shader check of the tests reads it too.
#include <string>
#include <vector>

#include "platform/math/math.h"

enum class PropertyKind { Float, Vector, Texture };
enum class DefaultTexture { White, Clear };
enum class BlendMode { Off, Alpha, Additive };
enum class ShaderKind { Mesh, UI, Depth, Sky, Flare, Blit };

// Variant keywords: parts of a shader compiled in only when used, so untextured or unshadowed
// objects skip their cost per pixel.
inline constexpr unsigned kMainTex = 1, kDecalTex = 2, kShadows = 4, kFog = 16, kPointLights = 32;
// With kPointLights, the number of lamps less one: the lamps' loop gets a fixed length, which the
// software renderer runs several times faster than a loop bounded by a uniform.
inline constexpr unsigned kPointLightCountShift = 6, kPointLightCount = 3u << kPointLightCountShift;
inline constexpr int kMaxPointLights = 4;
// Only what lies inside a box is drawn (the part of a big mesh the lamps reach); desktop GL only.
inline constexpr unsigned kLampClip = 256;
// Parts of the lit shading a weak GPU may go without (RenderSettings): highlights of the sun, and
// the sky's gradient in reflections (without it the horizon's colour is reflected).
inline constexpr unsigned kSpecular = 512, kSkyReflection = 1024;
inline constexpr unsigned PointLightVariant(int count) {
  return count > 0 ? kPointLights | (static_cast<unsigned>(count - 1) << kPointLightCountShift) : 0u;
}
// kShadows samples the frame's shadow map (of moving casters), kBakedShadows the baked one (of
// static casters).
inline constexpr unsigned kBakedShadows = 2048;
// The UI's text: the texture gives coverage only (a glyph atlas), the colour everything else.
inline constexpr unsigned kAlphaOnly = 4096;
// A mesh turned from the sun as a whole (every normal of it): no direct light, no highlight.
inline constexpr unsigned kNoSun = 8192;

struct PropertyDefinition {
  const char* name;
  PropertyKind kind;
  Vector4 value;          // default of colours, vectors and floats (x)
  DefaultTexture texture;  // default of textures
  int instanceSlot;        // -1 uniform; 0 the instance colour; 1..4 the instance parameters x..w
};

struct ShaderDefinition {
  std::string name;
  ShaderKind kind;
  const char* vertex;    // bodies without the version preamble
  const char* fragment;
  int queue;
  BlendMode blend;       // blending of transparent queues (opaque queues never blend)
  bool cullBack;
  bool receivesShadows;
  unsigned keywords;  // the variant keywords it has
  std::vector<PropertyDefinition> properties;
};

// Every built-in shader, hidden ones ("Hidden/...") included.
const std::vector<ShaderDefinition>& BuiltinShaders();
const ShaderDefinition& BuiltinShader(const char* name);
// The source of a stage with its preamble: "#version 330 core" on desktop GL, "#version 300 es" and
// precision lines for phones.
// `variant` holds the keywords to define (those the shader lacks are ignored).
// `constants`: #define lines that stand for members of the frame block in a fragment shader that
// reads it (gpu.cpp's frame constants), placed after the block.
std::string ShaderSource(const ShaderDefinition& def, bool fragment, bool es, unsigned variant = 0,
                         const std::string& constants = {});
