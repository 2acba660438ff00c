#pragma once
// The car's decal texture cut into named UV areas, and the decal layers placed in them. A layer is
// a textured quad in front of the decal camera (render layer 8), clipped to its area's rectangle.
//
// Layout coordinates: 0..1 across the decal texture, origin top-left, y down. A quad sits at
// local (x, -y, depth) under its area's container; depth is 1 + 0.01 x its child index, so the
// newest layer (child 0) is the nearest and covers the older ones.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/math/math.h"
#include "profile/catalogue.h"

class Material;
class MeshRenderer;
class Texture2D;

namespace DecalSystem {

class DecalLayer;

// Render layer of the layer quads, the only one the decal camera draws.
inline constexpr int kDecalRenderLayer = 8;

// A rectangle of the decal texture where decals may go. Authored data.
struct UVArea {
  UVArea() = default;
  // rect from (0.4, 0.4) to (0.6, 0.6); a new decal takes the centred 40 % of it.
  UVArea(int i, std::string n);
  UVArea(int i, std::string n, Rect r, Rect r1, Color c1, Color c2, float s);

  std::string name;        // "left" and "right" turn new decals a quarter turn
  Rect rect;               // layers are clipped to it
  Rect defaultDecalRect;   // centre and size of a new decal
  bool doubleColor = false;
  Color color1 = Color::black;
  Color color2 = Color::white;
  float smoothness = 0.9f;
  std::vector<std::shared_ptr<DecalLayer>> layers;  // oldest first: the last one is on top
  // Turn of a new decal's quad in degrees, so its image stands upright on the car. Unset, the name
  // decides: "left" -90, "right" 90 (side strips standing on end); the car bodies' layout lays
  // the strips flat, so its areas set 0.
  std::optional<float> newDecalTurn;

  int id = 0;  // authored; read through GetId

  // min(width, height) / max(width, height) of rect.
  float GetRatio() const;
  int GetId() const { return id; }
  // The top layer; nullptr (and the area's name logged) when empty.
  DecalLayer* GetTopLayer() const;
  DecalLayer* GetBottomLayer() const;
};

// One decal: an image of a category with a tint, place, size, angle and flip.
class DecalLayer {
 public:
  // Makes the quad from `templateName` under `parentDiffuse` (as its first child), joins
  // uvarea.layers, places it at the area's default rectangle and starts loading image texIndex.
  DecalLayer(UVArea& uvarea, const DecalCategory& cat, const std::string& templateName, Transform* parentDiffuse,
             Color color, int texIndex);
  ~DecalLayer();
  DecalLayer(const DecalLayer&) = delete;
  DecalLayer& operator=(const DecalLayer&) = delete;

  DecalCategory category;
  std::string name;
  std::shared_ptr<Texture2D> texture;  // nullptr until the image arrives
  int textureIndex = 0;
  UVArea* area = nullptr;
  Ref<GameObject> obj1_Diffuse;
  Transform* transform1_Diffuse = nullptr;  // valid while obj1_Diffuse lives
  Ref<MeshRenderer> rend1_Diffuse;
  float width = 0, height = 0, rotation = 0;
  bool flippedH = false, flippedV = false;
  Color color = Color::white;
  Vector3 position = Vector3::zero;
  Vector3 scale = Vector3::one;
  Vector4 clipRect;

  // Loads image tIndex of cat ("Name/3.png"); rescaled to its shape unless isLoaded.
  void AssignTexture(const DecalCategory& cat, int tIndex, bool isLoaded);
  // Completions of AssignTexture: nullptr logs "no sprite in sheet here." and changes nothing.
  void OnLoadedTexture(std::shared_ptr<Texture2D> result);
  void OnLoadedTextureNotScaled(std::shared_ptr<Texture2D> result);
  // The shorter side becomes 0.1 and the image keeps its proportions; a square keeps the size.
  void ReScale(float w, float h);

  void SetPosition(Vector3 pos);
  // coord in texture coordinates (origin bottom-left, v up); the depth is kept.
  void SetPositionByCoordinate(Vector2 coord);
  void SetName(const std::string& n);
  void ResetPosition();
  void ResetRotation() { SetRotation(0); }
  void ResetScale();
  void SetWidth(float w);
  void SetHeight(float h);
  void SetRotation(float rot);
  // The quad's live placement (the gestures move it directly).
  Vector3 GetPosition() const;
  float GetRotation() const;  // 0 to under 360
  float GetWidth() const;
  float GetHeight() const;
  void FlipHorizontally(bool flipped);
  void FlipVertically(bool flipped);
  void SetColor(Color c);
  // Destroys the quad now, so the remaining quads' indices close up at once.
  void RemoveRelatedObjects();
  float ComputeLayerDepth() const { return 1.f + 0.01f * static_cast<float>(GetIndex()); }
  // Keeps the place on the texture and takes the depth of the current index.
  void UpdateZ();
  // The quad's index among its container's children: 0 for the newest.
  int GetIndex() const;

  std::shared_ptr<Material> material() const { return material_; }

 private:
  std::shared_ptr<Material> material_;
  int mainTexID = 0;
  // Completions of image loads check it, so a load that lands after the layer died does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace DecalSystem
