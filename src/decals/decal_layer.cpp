/*
 * Creates the quad and material of each decal layer and keeps the stored placement in step with
 * the quad's live transform. Images are requested by address through a shared table and bound at a
 * later frame start, so a layer exists for a while without its picture. Depth follows from the
 * quad's index among its siblings, so it has to be recomputed with UpdateZ once quads are added or
 * removed. After the quad is destroyed, the placement setters and getters work on the stored
 * values alone.
 */
#include "decals/decal_layer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace DecalSystem {
namespace {

// Layer images by address, shared by every layer that shows one: a design that repeats an image
// reads it and builds its mipmaps once. A load on its way gathers the layers asking meanwhile.
struct SharedImage {
  struct Waiter {
    std::function<void(std::shared_ptr<Texture2D>)> done;
    Ref<Object> owner;
    // Tells a waiter that never had an owner from one whose owner has died, since the reference is
    // null in both cases.
    bool owned = false;
  };
  // Weak, so the table keeps no image in memory: when the last layer using it lets go, the next
  // request loads it again.
  std::weak_ptr<Texture2D> texture;
  std::vector<Waiter> waiting;
  bool loading = false;
};

std::map<std::string, SharedImage>& Images() {
  static std::map<std::string, SharedImage> images;
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    // A new engine drops the loads of the old one, and with them their waiters.
    Engine::AddResetHook([] { images.clear(); });
  }
  return images;
}

// As Assets::LoadTextureAsync: `done` runs at a frame start, never inside this call, and not at
// all once `owner` is gone.
void LoadImageShared(const std::string& address, std::function<void(std::shared_ptr<Texture2D>)> done, Object* owner) {
  SharedImage& image = Images()[address];
  if (auto texture = image.texture.lock()) {
    // An image already in memory still goes through the task queue, so callers get their
    // completion at a frame start either way.
    Assets::Submit(
        [texture, done = std::move(done)]() mutable -> std::function<void()> {
          return [texture, done = std::move(done)] { done(texture); };
        },
        owner);
    return;
  }
  // The first asker queues like the later ones, and the single load then serves them all.
  image.waiting.push_back({std::move(done), owner, owner != nullptr});
  if (image.loading) return;
  image.loading = true;
  // Started without an owner: if it hung on the first asker, that one's death would cancel the
  // image for the others too.
  Assets::LoadTextureAsync(address, [address](std::shared_ptr<Texture2D> result) {
    // Looked up afresh, because an engine reset may have emptied the table since the load began.
    auto it = Images().find(address);
    if (it == Images().end()) return;
    // After a failure the texture stays empty and this flag is down, so the next request tries the
    // load again.
    it->second.loading = false;
    it->second.texture = result;
    // Taken out of the table first: a completion that asks for the same failed image again adds to
    // the waiting list, which must not be the one being walked.
    const std::vector<SharedImage::Waiter> waiting = std::move(it->second.waiting);
    it->second.waiting.clear();
    for (const SharedImage::Waiter& w : waiting)
      if (!w.owned || w.owner) w.done(result);
  });
}

}  // namespace

// ---- UVArea ------------------------------------------------------------------------------------

UVArea::UVArea(int i, std::string n) : name(std::move(n)), id(i) {
  // Works out to a 0.2 square whose new decals are 0.08 wide and high, starting at 0.4 + (0.2 -
  // 0.08) / 2 = 0.46 on both axes.
  rect = Rect::MinMaxRect(0.4f, 0.4f, 0.6f, 0.6f);
  const float w = rect.width, h = rect.height;
  defaultDecalRect = {rect.x + (w - 0.4f * w) / 2, rect.y + (h - 0.4f * h) / 2, 0.4f * w, 0.4f * h};
}

UVArea::UVArea(int i, std::string n, Rect r, Rect r1, Color c1, Color c2, float s)
    : name(std::move(n)), rect(r), defaultDecalRect(r1), color1(c1), color2(c2), smoothness(s), id(i) {}

float UVArea::GetRatio() const {
  const float big = std::max(rect.width, rect.height);
  // An area without size yields 0 instead of a division by zero.
  return big > 0 ? std::min(rect.width, rect.height) / big : 0.f;
}

DecalLayer* UVArea::GetTopLayer() const {
  if (layers.empty()) {
    Log::Info(name);
    return nullptr;
  }
  return layers.back().get();
}

DecalLayer* UVArea::GetBottomLayer() const { return layers.empty() ? nullptr : layers.front().get(); }

// ---- DecalLayer --------------------------------------------------------------------------------

DecalLayer::DecalLayer(UVArea& uvarea, const DecalCategory& cat, const std::string& templateName,
                       Transform* parentDiffuse, Color c, int texIndex)
    : category(cat), area(&uvarea) {
  auto clipping = Shader::Find("Tarvello/Decal Clipping");
  GameObject* quad = Instantiate(templateName);
  // A missing template still gives a usable layer, on a plain quad.
  if (!quad) quad = CreatePrimitive(PrimitiveType::Quad);
  quad->layer = kDecalRenderLayer;
  obj1_Diffuse = quad;
  transform1_Diffuse = quad->transform();
  rend1_Diffuse = quad->GetComponent<MeshRenderer>();
  // A material of its own, so that no two layers share a tint, image or flip.
  if (MeshRenderer* r = rend1_Diffuse) {
    auto shared = r->sharedMaterial();
    material_ = shared ? std::make_shared<Material>(*shared) : std::make_shared<Material>(clipping);
    r->SetSharedMaterial(material_);
    r->castShadows = r->receiveShadows = false;
  } else {
    material_ = std::make_shared<Material>(clipping);
  }
  transform1_Diffuse->SetParent(parentDiffuse, false);
  // Must come before ResetPosition, which takes the depth from the child index: as child 0 the new
  // quad gets depth 1. The older quads move up one index but keep their old depth until UpdateZ
  // runs on them.
  transform1_Diffuse->SetAsFirstSibling();

  ResetPosition();
  SetRotation(0);
  ResetScale();
  SetName("NewLayer");
  SetWidth(uvarea.defaultDecalRect.width);
  SetHeight(uvarea.defaultDecalRect.height);
  SetColor(c);
  textureIndex = texIndex;
  // Passing true keeps the size set above whatever the image's shape. The completion runs at a
  // later frame start, by which time mainTexID below is set.
  AssignTexture(cat, texIndex, true);
  if (clipping) material_->SetShader(clipping);
  const Rect& r = uvarea.rect;
  // Converts to coordinates centred on the texture with y up, where the second value is the top
  // edge. The area from 0.4 to 0.6 becomes (-0.1, 0.1, 0.2, 0.2).
  clipRect = {r.x - 0.5f, 1.f - (r.y + 0.5f), r.width, r.height};
  material_->SetVector("_Rect", clipRect);
  mainTexID = Shader::PropertyToID("_MainTex");
  // Not recorded in `rotation`: such a layer reads back 270 or 90.
  const std::string container = parentDiffuse ? parentDiffuse->gameObject()->name : std::string();
  // A turn set on the area wins even when it is 0; otherwise the parent container's name decides,
  // not the area's.
  const float turn = uvarea.newDecalTurn ? *uvarea.newDecalTurn
                     : container == "left" ? -90.f
                     : container == "right" ? 90.f
                                             : 0.f;
  if (turn != 0.f) transform1_Diffuse->SetLocalEulerAngles({0, 0, turn});
}

DecalLayer::~DecalLayer() = default;

void DecalLayer::AssignTexture(const DecalCategory& cat, int tIndex, bool isLoaded) {
  category = cat;
  textureIndex = tIndex;
  std::weak_ptr<bool> alive = alive_;
  const std::string address = cat.name + "/" + std::to_string(tIndex) + ".png";
  // With the quad as owner, the request lapses when the quad is destroyed. If there is no quad at
  // the time of the call, the request has no owner and the alive flag is the only guard.
  LoadImageShared(
      address,
      [this, alive, isLoaded](std::shared_ptr<Texture2D> result) {
        if (alive.expired()) return;
        if (isLoaded)
          OnLoadedTextureNotScaled(std::move(result));
        else
          OnLoadedTexture(std::move(result));
      },
      obj1_Diffuse.get());
}

void DecalLayer::OnLoadedTexture(std::shared_ptr<Texture2D> result) {
  if (!result) {
    Log::Error("no sprite in sheet here.");
    return;
  }
  texture = result;
  ReScale(static_cast<float>(texture->width()), static_cast<float>(texture->height()));
  material_->SetTexture(mainTexID, texture);
}

void DecalLayer::OnLoadedTextureNotScaled(std::shared_ptr<Texture2D> result) {
  if (!result) {
    Log::Error("no sprite in sheet here.");
    return;
  }
  texture = result;
  material_->SetTexture(mainTexID, texture);
}

// A 256 x 128 image becomes 0.2 wide and 0.1 high. Empty sizes are ignored along with squares,
// which keeps the division valid.
void DecalLayer::ReScale(float w, float h) {
  if (w == h || w <= 0 || h <= 0) return;
  if (w > h) {
    SetWidth(w / h * 0.1f);
    SetHeight(0.1f);
  } else {
    SetWidth(0.1f);
    SetHeight(h / w * 0.1f);
  }
}

void DecalLayer::SetPosition(Vector3 pos) {
  if (obj1_Diffuse) transform1_Diffuse->SetLocalPosition(pos);
  position = pos;
}

void DecalLayer::SetPositionByCoordinate(Vector2 coord) {
  position.x = coord.x;
  // The quad's y is minus the distance from the top edge, and that distance is 1 - v: for v = 0.75
  // the quad sits at -0.25.
  position.y = coord.y - 1.f;
  if (obj1_Diffuse) transform1_Diffuse->SetLocalPosition(position);
}

void DecalLayer::SetName(const std::string& n) {
  name = n;
  if (GameObject* quad = obj1_Diffuse) quad->name = n + "_Diffuse";
}

void DecalLayer::ResetPosition() {
  const Vector2 c = area->defaultDecalRect.center();
  // The layout counts y downward and the quad's space upward, hence the sign.
  SetPosition({c.x, -c.y, ComputeLayerDepth()});
}

void DecalLayer::ResetScale() {
  SetWidth(area->defaultDecalRect.width);
  SetHeight(area->defaultDecalRect.height);
}

void DecalLayer::SetWidth(float w) {
  if (obj1_Diffuse) {
    // Starts from the live scale, so a height changed directly on the quad survives a change of
    // width.
    Vector3 s = transform1_Diffuse->localScale();
    s.x = w;
    transform1_Diffuse->SetLocalScale(s);
    scale = s;
  }
  width = w;
}

void DecalLayer::SetHeight(float h) {
  if (obj1_Diffuse) {
    Vector3 s = transform1_Diffuse->localScale();
    s.y = h;
    transform1_Diffuse->SetLocalScale(s);
    scale = s;
  }
  height = h;
}

void DecalLayer::SetRotation(float rot) {
  // Stored as given, while GetRotation reads the quad: after -90 the field says -90 and the getter
  // 270.
  rotation = rot;
  if (!obj1_Diffuse) return;
  Vector3 e = transform1_Diffuse->localEulerAngles();
  e.z = rot;
  transform1_Diffuse->SetLocalEulerAngles(e);
}

Vector3 DecalLayer::GetPosition() const { return obj1_Diffuse ? transform1_Diffuse->localPosition() : position; }
float DecalLayer::GetRotation() const { return obj1_Diffuse ? transform1_Diffuse->localEulerAngles().z : rotation; }
float DecalLayer::GetWidth() const { return obj1_Diffuse ? transform1_Diffuse->localScale().x : width; }
float DecalLayer::GetHeight() const { return obj1_Diffuse ? transform1_Diffuse->localScale().y : height; }

void DecalLayer::FlipHorizontally(bool flipped) {
  flippedH = flipped;
  // Mirrors the image through the texture scale and leaves the quad alone, so widths stay
  // positive; the other axis keeps its flip.
  const Vector2 t = material_->mainTextureScale();
  material_->SetMainTextureScale({flipped ? -1.f : 1.f, t.y});
}

void DecalLayer::FlipVertically(bool flipped) {
  flippedV = flipped;
  const Vector2 t = material_->mainTextureScale();
  material_->SetMainTextureScale({t.x, flipped ? -1.f : 1.f});
}

void DecalLayer::SetColor(Color c) {
  color = c;
  material_->SetColor(c);
}

void DecalLayer::RemoveRelatedObjects() {
  if (GameObject* quad = obj1_Diffuse) Object::DestroyImmediate(quad);
  // A plain pointer that does not clear itself when the quad dies, unlike obj1_Diffuse.
  transform1_Diffuse = nullptr;
}

void DecalLayer::UpdateZ() {
  if (!obj1_Diffuse) return;
  // Reads the live place, so a layer dragged by a gesture is not thrown back to the stored
  // position; SetPosition then stores what was read.
  const Vector3 p = transform1_Diffuse->localPosition();
  SetPosition({p.x, p.y, ComputeLayerDepth()});
}

// Without a quad the index is -1, which ComputeLayerDepth turns into 0.99.
int DecalLayer::GetIndex() const { return obj1_Diffuse ? transform1_Diffuse->GetSiblingIndex() : -1; }

}  // namespace DecalSystem
