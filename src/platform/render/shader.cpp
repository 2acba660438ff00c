// Built-in shaders: GLSL bodies shared by desktop GL 3.3 and GLES 3.0, their property tables and
// lookup by name.
#include <map>
#include <set>

#include "platform/render/gpu.h"

namespace {

// ---- GLSL ------------------------------------------------------------------------------------------

const char* const kFrameBlock = R"(
layout(std140) uniform Frame {
  mat4 _ViewProj;
  vec4 _ShadowGround;
  vec4 _ShadowST;
  vec4 _BakedShadowST;
  vec4 _ShadowDepth;
  vec4 _CameraPos;
  vec4 _LightDir;
  vec4 _LightColor;
  vec4 _AmbientSky;
  vec4 _AmbientEquator;
  vec4 _AmbientGround;
  vec4 _SkyTop;
  vec4 _SkyHorizon;
  vec4 _SkyBottom;
  vec4 _Fog;
  vec4 _ShadowParams;
  vec4 _ContactParams;
  vec4 _PointPos[4];
  vec4 _PointColor[4];
  vec4 _PointDir[4];
};
)";

// Per-vertex and per-instance inputs of every mesh shader; the model matrix, its normal matrix,
// the colour and four parameters come per instance so objects that differ only in those share a
// draw call.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec3 iNormal0;
layout(location = 9) in vec3 iNormal1;
layout(location = 10) in vec3 iNormal2;
layout(location = 11) in vec4 iColor;
layout(location = 12) in vec4 iParams;
out vec3 vWorldPos;
out vec3 vToCamera;  // interpolates exactly (it is linear in the position) and spares a pixel the uniform
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
// Per instance, so never interpolated: the software renderer's triangle setup skips it. Metallic
// and gloss come clamped to 0..1, and w holds the highlight's exponent, so no pixel works them out.
flat out vec4 vParams;
// The main texture's scale and offset apply here, where they cost a vertex and not a pixel (the
// software renderer loads a uniform once per pixel), unless a decal shares the coordinates.
#if defined(MAIN_TEX) && !defined(DECAL_TEX)
uniform vec4 _MainTex_ST;
#endif
#ifdef LAMP_CLIP
uniform vec4 _LampBoxMin;
uniform vec4 _LampBoxMax;
uniform vec4 _LampWedge0;
uniform vec4 _LampWedge1;
#endif
void main() {
  vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
#ifdef LAMP_CLIP
  gl_ClipDistance[0] = world.x - _LampBoxMin.x;
  gl_ClipDistance[1] = world.y - _LampBoxMin.y;
  gl_ClipDistance[2] = world.z - _LampBoxMin.z;
  gl_ClipDistance[3] = _LampBoxMax.x - world.x;
  gl_ClipDistance[4] = _LampBoxMax.y - world.y;
  gl_ClipDistance[5] = _LampBoxMax.z - world.z;
  gl_ClipDistance[6] = dot(_LampWedge0, world);
  gl_ClipDistance[7] = dot(_LampWedge1, world);
#endif
  vWorldPos = world.xyz;
  vToCamera = _CameraPos.xyz - world.xyz;
  vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
#if defined(MAIN_TEX) && !defined(DECAL_TEX)
  vUV = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
#else
  vUV = aUV;
#endif
  vColor = aColor * iColor;
  vec2 mg = clamp(iParams.xy, 0.0, 1.0);
  vParams = vec4(mg, iParams.z, exp2(mg.y * 10.0 + 1.0));
  gl_Position = _ViewProj * world;
}
)";

// Names, types and the `flat` qualifier here must match the outputs of kMeshVertex, or the two
// stages may not link. MAIN_UV hides where the texture's scale and offset are applied: with
// MAIN_TEX alone the vertex stage has done it and the macro is plain vUV, while with DECAL_TEX vUV
// is still the raw mesh coordinate and each pixel transforms it. The macro may name _MainTex_ST
// before its declaration because it is expanded only in the bodies, after they declare it.
const char* const kMeshInputs = R"(
in vec3 vWorldPos;
in vec3 vToCamera;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
flat in vec4 vParams;
out vec4 fragColor;
#if defined(MAIN_TEX) && !defined(DECAL_TEX)
#define MAIN_UV vUV
#else
#define MAIN_UV (vUV * _MainTex_ST.xy + _MainTex_ST.zw)
#endif
)";

// `d` must have unit length, as the blend reads y directly. The square root makes the colour
// change fastest near the horizon: y = 0.25 is already half way to _SkyTop. Below it the blend is
// linear and reaches _SkyBottom at y = -0.5. Both branches give _SkyHorizon at y = 0, so no seam
// shows. The colours come from the frame block, which must stand before this text.
const char* const kSkyFunction = R"(
vec3 SkyColor(vec3 d) {
  float y = d.y;
  if (y >= 0.0) return mix(_SkyHorizon.rgb, _SkyTop.rgb, sqrt(y));
  return mix(_SkyHorizon.rgb, _SkyBottom.rgb, min(-y * 2.0, 1.0));
}
)";

// Metallic/gloss Blinn-Phong with hemispheric ambient, a faked sky reflection, contact shading of
// walls near the ground, shadows from the one directional light (the baked map of the static
// casters and the frame's map of the moving ones) and optional fog.
const char* const kStandardFragment = R"(
#ifdef MAIN_TEX
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
#endif
#ifdef DECAL_TEX
uniform sampler2D _DecalTex;
uniform vec4 _DecalTex_ST;
#endif
#ifdef SHADOWS
uniform highp sampler2DShadow _ShadowMap;
#endif
#ifdef BAKED_SHADOWS
uniform highp sampler2DShadow _BakedShadowMap;
#endif

// A power of five by multiplication: the software renderer makes pow() a logarithm and an exponential.
float Pow5(float x) {
  float x2 = x * x;
  return x2 * x2 * x;
}

vec3 Ambient(vec3 n) {
  vec3 c = mix(_AmbientEquator.rgb, _AmbientSky.rgb, max(n.y, 0.0));
  return mix(c, _AmbientGround.rgb, max(-n.y, 0.0));
}

#ifdef POINT_LIGHTS
// Diffuse light of the view's lamps: smooth fall-off to zero at the range, soft cone edges. The
// loop has a fixed length and no branch: the software renderer pays every branch on every pixel.
// The direction to the lamp is never normalised: both cosines take the one inverse length.
vec3 PointLights(vec3 n) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < POINT_LIGHTS; ++i) {
    vec3 d = _PointPos[i].xyz - vWorldPos;
    float d2 = dot(d, d);
    float fall = max(1.0 - d2 * _PointPos[i].w, 0.0);
    float inv = inversesqrt(max(d2, 1e-4));
    float cone = clamp((dot(d, _PointDir[i].xyz) * -inv - _PointColor[i].w) * _PointDir[i].w, 0.0, 1.0);
    sum += _PointColor[i].rgb * (max(dot(n, d), 0.0) * inv * fall * fall * cone);
  }
  return sum;
}
#endif

#if defined(SHADOWS) || defined(BAKED_SHADOWS)
// Both maps look a point up where its ray towards the sun meets the ground, with its height as
// depth; the point first moves off its surface along the normal against shadow acne.
float Shadow(vec3 n, float ndl, float dist) {
  float lit = 1.0;
  float push = 2.0 - ndl;
#ifdef BAKED_SHADOWS
  vec3 b = vWorldPos + n * (_ShadowGround.z * push);
  lit = texture(_BakedShadowMap, vec3((b.xz - _ShadowGround.xy * b.y) * _BakedShadowST.xy + _BakedShadowST.zw,
                                      b.y * _ShadowDepth.z + _ShadowDepth.w));
#endif
#ifdef SHADOWS
  vec3 p = vWorldPos + n * (_ShadowParams.y * push);
  vec3 s = vec3((p.xz - _ShadowGround.xy * p.y) * _ShadowST.xy + _ShadowST.zw, p.y * _ShadowDepth.x + _ShadowDepth.y);
  // One filtered compare is already four texels blended; soft shadows get their wider edge from
  // a coarser map, not from more samples.
  float moving = texture(_ShadowMap, s);
  // The moving casters' shadows fade out towards the shadow distance.
  float fade = clamp((dist - _ShadowParams.z) / (_ShadowParams.w - _ShadowParams.z), 0.0, 1.0);
  lit = min(lit, mix(moving, 1.0, fade));
#endif
  return mix(1.0, lit, _LightDir.w);
}
#endif

void main() {
  vec3 n = normalize(vNormal);
  vec4 albedo = vColor;
#ifdef MAIN_TEX
  albedo *= texture(_MainTex, MAIN_UV);
#endif
#ifdef DECAL_TEX
  vec4 decal = texture(_DecalTex, vUV * _DecalTex_ST.xy + _DecalTex_ST.zw);
  albedo.rgb = mix(albedo.rgb, decal.rgb, decal.a);
#endif
  float metallic = vParams.x;
  float gloss = vParams.y;

  // The view direction and the distance to the camera share one inverse square root.
  vec3 toCamera = vToCamera;
  float dist2 = dot(toCamera, toCamera);
  float invDist = inversesqrt(dist2);
  float dist = dist2 * invDist;
  vec3 v = toCamera * invDist;
  vec3 l = _LightDir.xyz;
  float ndl = max(dot(n, l), 0.0);
#ifdef NO_SUN
  vec3 direct = vec3(0.0);
#elif defined(SHADOWS) || defined(BAKED_SHADOWS)
  float shadow = ndl > 0.0 ? Shadow(n, ndl, dist) : 1.0;
  vec3 direct = _LightColor.rgb * (ndl * shadow);
#else
  vec3 direct = _LightColor.rgb * ndl;
#endif
#ifdef POINT_LIGHTS
  vec3 local = PointLights(n);
#else
  vec3 local = vec3(0.0);
#endif

  vec3 f0 = mix(vec3(0.04), albedo.rgb, metallic);
#ifdef SPECULAR
  vec3 h = normalize(l + v);
  float shininess = vParams.w;
  vec3 fresnel = f0 + (1.0 - f0) * Pow5(1.0 - max(dot(l, h), 0.0));
  vec3 specular = fresnel * ((shininess + 8.0) * 0.125 * pow(max(dot(n, h), 0.0), shininess));
#else
  vec3 specular = vec3(0.0);
#endif

  float wall = 1.0 - max(n.y, 0.0);
  float contact = 1.0 - _ContactParams.y * wall * (1.0 - clamp(vWorldPos.y * _ContactParams.x, 0.0, 1.0));
  vec3 ambient = Ambient(n) * contact;

  float ndv = max(dot(n, v), 0.0);
  vec3 envFresnel = f0 + (max(vec3(gloss), f0) - f0) * Pow5(1.0 - ndv);
#ifdef SKY_REFLECTION
  vec3 env = mix(ambient, SkyColor(reflect(-v, n)) * contact, gloss * gloss);
#else
  vec3 env = mix(ambient, _SkyHorizon.rgb * contact, gloss * gloss);  // the horizon for the whole sky
#endif

  vec3 color = albedo.rgb * (1.0 - metallic) * (ambient + direct + local) + specular * direct + env * envFresnel;
  // A soft shoulder instead of a hard clip keeps sunlit pale walls from going flat white.
  vec3 over = max(color - 0.75, 0.0);
  color = min(color, 0.75) + over / (1.0 + over * 4.0);
  // Emission (a lit lamp) shines past the shoulder.
  color += albedo.rgb * vParams.z;
#ifdef FOG
  float d = dist * _Fog.a;
  color = mix(_Fog.rgb, color, exp(-d * d));
#endif
  fragColor = vec4(color, albedo.a);
}
)";

// No light, shadow or fog enters here, so the result is the vertex colour times the instance
// colour times the texture. The alpha is passed on as it is; whether it blends is decided by the
// queue in the shader's definition.
const char* const kUnlitFragment = R"(
#ifdef MAIN_TEX
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
#endif
void main() {
  fragColor = vColor;
#ifdef MAIN_TEX
  fragColor *= texture(_MainTex, MAIN_UV);
#endif
}
)";

// _Rect is (left, top, width, height) in world units with y up; nothing outside it is drawn.
const char* const kDecalClippingFragment = R"(
#ifdef MAIN_TEX
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
#endif
uniform vec4 _Rect;
void main() {
  if (vWorldPos.x < _Rect.x || vWorldPos.x > _Rect.x + _Rect.z || vWorldPos.y > _Rect.y ||
      vWorldPos.y < _Rect.y - _Rect.w) discard;
  fragColor = vColor;
#ifdef MAIN_TEX
  fragColor *= texture(_MainTex, MAIN_UV);
#endif
}
)";

// The attribute locations are those of kMeshVertex, so the same vertex and instance layout can
// feed both; normals, coordinates and colours are simply not read. _LightViewProj is a plain
// uniform because ShaderSource gives the frame block only to mesh and sky shaders.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform mat4 _LightViewProj;
void main() {
  gl_Position = _LightViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

// The constant colour carries no information: what counts is the depth that rasterisation takes
// from gl_Position. That lets Hidden/Occluder share this body with Hidden/Depth, since it reads no
// input of a vertex stage.
const char* const kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// A full-screen triangle that looks up the sky by view direction.
const char* const kSkyVertex = R"(
uniform mat4 _InvViewProj;
out vec3 vDirection;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 farPoint = _InvViewProj * vec4(p, 1.0, 1.0);
  vec4 nearPoint = _InvViewProj * vec4(p, -1.0, 1.0);
  vDirection = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The direction interpolated across the triangle does not have unit length, so it is normalised
// per pixel before SkyColor reads its y as a height above the horizon.
const char* const kSkyFragment = R"(
in vec3 vDirection;
out vec4 fragColor;
void main() { fragColor = vec4(SkyColor(normalize(vDirection)), 1.0); }
)";

// A full-screen triangle showing a texture: the scene drawn at a smaller render scale, stretched
// over the frame with bilinear filtering.
const char* const kBlitVertex = R"(
out vec2 vUV;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The triangle of kBlitVertex reaches coordinate 2, but only 0..1 falls on the screen, so the
// texture fills the frame exactly once. Alpha is written as 1, whatever the source texture holds
// there.
const char* const kBlitFragment = R"(
uniform sampler2D _MainTex;
in vec2 vUV;
out vec4 fragColor;
void main() { fragColor = vec4(texture(_MainTex, vUV).rgb, 1.0); }
)";

// A rectangle (normalised device coordinates x0, y0, x1, y1) at the nearest depth, drawn as a
// strip of four corners: where the UI hides the scene, nothing of the scene is shaded.
const char* const kOccluderVertex = R"(
uniform vec4 _Rect;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  gl_Position = vec4(mix(_Rect.xy, _Rect.zw, c), -1.0, 1.0);
}
)";

// Positions start at the lower left corner with y up. If _ScreenParams.xy holds 2/width and
// 2/height, an x of 0 lands at -1 and an x of width at +1, the edges of clip space.
const char* const kUIVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec4 _ScreenParams;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = vec4(aPosition * _ScreenParams.xy - 1.0, 0.0, 1.0);
}
)";

const char* const kUIFragment = R"(
uniform sampler2D _MainTex;
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
void main() {
#ifdef ALPHA_ONLY
  fragColor = vec4(vColor.rgb, vColor.a * texture(_MainTex, vUV).r);
#else
  fragColor = vColor * texture(_MainTex, vUV);
#endif
}
)";

// The positions arrive in normalised device coordinates, w being 1, so the code that fills the
// vertices has already done the projection and no matrix is needed here.
const char* const kFlareVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = vec4(aPosition, 1.0);
}
)";

// The alpha is multiplied into the colour and then written as 1, so the strength of the flare is
// the same whether the additive blend weights the source by its alpha or by one. Black texels add
// nothing.
const char* const kFlareFragment = R"(
uniform sampler2D _MainTex;
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor.rgb * texture(_MainTex, vUV).rgb * vColor.a, 1.0); }
)";

// Textures are bound per draw call and cannot travel with an instance, hence the fixed slot of -1.
// The name is kept as a pointer, not copied, so it must be a literal or outlive the shader list;
// the same goes for the two helpers below.
PropertyDefinition Tex(const char* name, DefaultTexture d = DefaultTexture::White) {
  return {name, PropertyKind::Texture, {}, d, -1};
}
PropertyDefinition ColorProp(const char* name, Vector4 v, int slot) { return {name, PropertyKind::Vector, v, {}, slot}; }
// A float sits in x of the default vector. Slots 1 to 4 select x to w of the instance parameters,
// so the slot given here must agree with the component that the GLSL reads.
PropertyDefinition FloatProp(const char* name, float f, int slot) {
  return {name, PropertyKind::Float, {f, 0, 0, 0}, {}, slot};
}

// The entries fill ShaderDefinition by position; the two flags after the blend mode are cullBack
// and receivesShadows. "Standard" has to stay first because BuiltinShader falls back to the front
// of the list. A keyword that a body tests must also be in the entry's mask, or ShaderSource drops
// it and the #ifdef is never true.
std::vector<ShaderDefinition> MakeShaders() {
  const Vector4 white{1, 1, 1, 1};
  std::vector<ShaderDefinition> list;
  // kPointLightCount is a two-bit number and not a switch, yet it belongs in the mask. Without it
  // ShaderSource would clear the count, and four lamps, stored as 3 in those bits, would compile
  // as a loop over one.
  const unsigned textured = kMainTex, lit = kMainTex | kDecalTex | kShadows | kFog | kPointLights |
                                              kPointLightCount | kLampClip | kSpecular | kSkyReflection |
                                              kBakedShadows | kNoSun;
  // The slots match vParams in the fragment body: _Metallic is x, _Glossiness y and _Emission z.
  // The default textures are neutral: a white main texture multiplies by one, and a decal with
  // alpha 0 leaves the albedo as it is.
  list.push_back({"Standard", ShaderKind::Mesh, kMeshVertex, kStandardFragment, RenderQueue::Geometry,
                  BlendMode::Alpha, true, true, lit,
                  {ColorProp("_Color", white, 0), Tex("_MainTex"), Tex("_DecalTex", DefaultTexture::Clear),
                   FloatProp("_Metallic", 0.f, 1), FloatProp("_Glossiness", 0.5f, 2),
                   FloatProp("_Emission", 0.f, 3)}});
  // This entry and the next share bodies and flags and differ only in the queue. That is enough to
  // make the second one blend, since opaque queues ignore the blend mode.
  list.push_back({"Unlit", ShaderKind::Mesh, kMeshVertex, kUnlitFragment, RenderQueue::Geometry, BlendMode::Alpha,
                  true, false, textured, {ColorProp("_Color", white, 0), Tex("_MainTex")}});
  list.push_back({"Unlit/Transparent", ShaderKind::Mesh, kMeshVertex, kUnlitFragment, RenderQueue::Transparent,
                  BlendMode::Alpha, true, false, textured, {ColorProp("_Color", white, 0), Tex("_MainTex")}});
  // Both faces are drawn, as cullBack is false. The default _Rect spans x from -1e6 to 1e6 and y
  // from 1e6 down to 1e6 - 2e6 = -1e6, so practically nothing is clipped until a material sets its
  // own. Its slot of -1 makes it a uniform, so objects with different rectangles cannot share a
  // draw call.
  list.push_back({"Tarvello/Decal Clipping", ShaderKind::Mesh, kMeshVertex, kDecalClippingFragment,
                  RenderQueue::Transparent, BlendMode::Alpha, false, false, textured,
                  {ColorProp("_Color", white, 0), Tex("_MainTex"),
                   ColorProp("_Rect", {-1e6f, 1e6f, 2e6f, 2e6f}, -1)}});
  list.push_back({"UI", ShaderKind::UI, kUIVertex, kUIFragment, RenderQueue::Transparent, BlendMode::Alpha, false,
                  false, kAlphaOnly, {Tex("_MainTex")}});
  list.push_back({"Hidden/Depth", ShaderKind::Depth, kDepthVertex, kDepthFragment, RenderQueue::Geometry,
                  BlendMode::Off, false, false, 0, {}});
  // The kind matters beyond bookkeeping: ShaderKind::Sky makes ShaderSource add the frame block
  // and SkyColor, and kSkyFragment does not compile without them.
  list.push_back({"Hidden/Sky", ShaderKind::Sky, kSkyVertex, kSkyFragment, RenderQueue::Background, BlendMode::Off,
                  false, false, 0, {}});
  list.push_back({"Hidden/Flare", ShaderKind::Flare, kFlareVertex, kFlareFragment, RenderQueue::Transparent,
                  BlendMode::Additive, false, false, 0, {Tex("_MainTex")}});
  // _Rect is not in the property table, so the code that draws the occluder has to set that
  // uniform itself.
  list.push_back({"Hidden/Occluder", ShaderKind::Blit, kOccluderVertex, kDepthFragment, RenderQueue::Geometry,
                  BlendMode::Off, false, false, 0, {}});
  list.push_back({"Hidden/Blit", ShaderKind::Blit, kBlitVertex, kBlitFragment, RenderQueue::Overlay, BlendMode::Off,
                  false, false, 0, {Tex("_MainTex")}});
  return list;
}

// Property names <-> ids, shared by every material.
struct PropertyNames {
  // The transparent comparator std::less<> lets find() take a string_view without building a
  // std::string for each lookup.
  std::map<std::string, int, std::less<>> ids;
  // The index of a name is its id. Both containers grow together and nothing is removed, so an id
  // stays valid for the whole run.
  std::vector<std::string> names;
};
// The table is built on the first call, so ids can be asked for even while other static objects
// are being initialised. No lock guards it, so calls must not overlap between threads.
PropertyNames& Names() {
  static PropertyNames n;
  return n;
}

}  // namespace

// Shader objects keep pointers to these elements, so the list must never grow or be rebuilt once
// it exists.
const std::vector<ShaderDefinition>& BuiltinShaders() {
  static const std::vector<ShaderDefinition> list = MakeShaders();
  return list;
}

// This lookup also finds the hidden shaders, which Shader::Find refuses. `name` must not be null.
const ShaderDefinition& BuiltinShader(const char* name) {
  for (const auto& d : BuiltinShaders())
    if (d.name == name) return d;
  // An unknown name silently yields the first entry, "Standard", so the caller gets a usable
  // definition and no sign of the mistake.
  return BuiltinShaders().front();
}

// The order of the pieces is fixed by GLSL: #version must come first, keywords before the #ifdefs
// that test them, and declarations before their use. A mesh fragment shader is therefore version,
// keywords, frame block, constants, inputs, SkyColor, body; a vertex shader skips the three pieces
// between frame block and body.
std::string ShaderSource(const ShaderDefinition& def, bool fragment, bool es, unsigned variant,
                         const std::string& constants) {
  // GLSL ES has no default float precision in fragment shaders, so the precision lines are
  // required there. Both stages get them, which keeps the uniforms they share at the same
  // precision.
  std::string s = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
  // Variants that differ only in keywords the shader lacks give the same source. For "Unlit",
  // kMainTex | kShadows | kFog = 21 is reduced to 1, plain MAIN_TEX.
  variant &= def.keywords;
  if (es) variant &= ~kLampClip;  // no clip distances in GLSL ES 3.0
  // A new on/off keyword needs a row here as well as its bit in the shader's mask. The lamps are
  // handled apart because their #define carries a number.
  for (const auto& [bit, name] : {std::pair{kMainTex, "MAIN_TEX"}, std::pair{kDecalTex, "DECAL_TEX"},
                                  std::pair{kShadows, "SHADOWS"},
                                  std::pair{kFog, "FOG"}, std::pair{kLampClip, "LAMP_CLIP"},
                                  std::pair{kSpecular, "SPECULAR"}, std::pair{kSkyReflection, "SKY_REFLECTION"},
                                  std::pair{kBakedShadows, "BAKED_SHADOWS"}, std::pair{kAlphaOnly, "ALPHA_ONLY"},
                                  std::pair{kNoSun, "NO_SUN"}})
    if (variant & bit) s += std::string("#define ") + name + "\n";
  // PointLightVariant(3) is 32 | (2 << 6) = 160; here the count bits give 2 again, and adding one
  // restores 3. Two bits limit the result to 1..4, which fits the four-element lamp arrays of the
  // frame block.
  if (variant & kPointLights)
    s += "#define POINT_LIGHTS " + std::to_string(((variant & kPointLightCount) >> kPointLightCountShift) + 1) + "\n";
  const bool usesFrame = def.kind == ShaderKind::Mesh || def.kind == ShaderKind::Sky;
  if (usesFrame) s += kFrameBlock;
  // These lines replace block members by name, so they must follow the block: placed before it,
  // the macros would rewrite its declaration. The vertex stage does not get them and goes on
  // reading the uniforms.
  if (usesFrame && fragment) s += constants;
  if (fragment) {
    if (def.kind == ShaderKind::Mesh) s += kMeshInputs;
    // Mesh bodies that never call SkyColor get it too; an unused function does no harm. It has to
    // precede the body, where the calls are.
    if (usesFrame) s += kSkyFunction;
    s += def.fragment;
  } else {
    s += def.vertex;
  }
  return s;
}

// ---- Shader ----------------------------------------------------------------------------------------

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  // The cache holds its own reference, so a Shader lives until the program ends and every lookup
  // of a name returns the same object.
  static std::map<std::string, std::shared_ptr<Shader>, std::less<>> cache;
  // Remembers the names already reported as missing, so a lookup repeated every frame logs once
  // and not each time.
  static std::set<std::string, std::less<>> reported;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  for (const auto& d : BuiltinShaders()) {
    // Hidden shaders count as not found here, which leaves them to BuiltinShader.
    if (d.name != name || d.name.starts_with("Hidden/")) continue;
    // The Shader stores a pointer to the list element, not a copy, which works because the list is
    // static and stays unchanged.
    auto shader = std::make_shared<Shader>(&d);
    cache.emplace(std::string(name), shader);
    return shader;
  }
  if (reported.emplace(name).second) Log::Error("Shader not found: " + std::string(name));
  return nullptr;
}

// Ids run from 0 in the order in which names are first asked for, so they can differ between runs
// and must not be saved. A known name returns its old id.
int Shader::PropertyToID(std::string_view name) {
  auto& n = Names();
  if (auto it = n.ids.find(name); it != n.ids.end()) return it->second;
  // Taken before the name is appended, so it is the index the name is about to get.
  const int id = static_cast<int>(n.names.size());
  n.names.emplace_back(name);
  n.ids.emplace(std::string(name), id);
  return id;
}

// An id out of range gives an empty string. The reference points into the names vector, so it
// holds only until PropertyToID adds a new name; copy the string to keep it longer.
const std::string& Shader::PropertyName(int id) {
  static const std::string none;
  const auto& n = Names();
  return id >= 0 && id < static_cast<int>(n.names.size()) ? n.names[id] : none;
}

// The reference leads into the static shader list, so it stays good even after this Shader is
// gone.
const std::string& Shader::name() const { return def_->name; }
int Shader::renderQueue() const { return def_->queue; }
