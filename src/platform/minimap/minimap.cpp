/*
 * Draws a minimap as textured quads: one routine, Paint, works out streets, route, items and
 * compass arrows and hands each quad to a sink. MinimapCamera::Draw collects them for a render
 * target and redraws only when the picture has changed, while MinimapView::Populate adds them to a
 * UI mesh. Enabled items and cameras sit in a shared registry, and enabling a camera installs the
 * render-stage system that draws the cameras. The renderer and compass are singletons that Paint
 * reads and can do without.
 */
#include "platform/minimap/minimap.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Plain pointers to enabled objects, entered by OnEnable and taken out by OnDisable, so they stand
// in order of enabling. `installed` keeps the render system from being added twice.
struct Registry {
  std::vector<MinimapItem*> items;
  std::vector<MinimapCamera*> cameras;
  bool installed = false;
};
Registry& R() {
  static Registry r;
  return r;
}
// Replacing the whole registry also clears `installed`, so the next camera enabled after a reset
// adds the render system again.
const bool g_resetHook = [] {
  Engine::AddResetHook([] { R() = Registry{}; });
  return true;
}();

// ---- icons -------------------------------------------------------------------------------------

// White shapes with soft edges, tinted per item: a disc, an arrow pointing up, a square.
std::shared_ptr<Texture2D> MakeIcon(MinimapIcon kind) {
  const int n = 32;
  auto t = std::make_shared<Texture2D>(n, n, TextureFormat::RGBA32, false);
  t->wrapMode = TextureWrapMode::Clamp;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Pixel centres mapped to -1..1: x = 0 gives 0.5 / 32 * 2 - 1 = -0.969 and x = 31 gives
      // 0.969.
      const float u = (x + 0.5f) / n * 2 - 1, v = (y + 0.5f) / n * 2 - 1;
      float inside = 0;  // signed distance to the edge in pixels, positive inside
      switch (kind) {
        case MinimapIcon::Disc: inside = (1 - std::sqrt(u * u + v * v)) * n * 0.5f; break;
        case MinimapIcon::Square: inside = (1 - std::max(std::fabs(u), std::fabs(v))) * n * 0.5f; break;
        case MinimapIcon::Arrow: {
          // Tip at the top, a notch at the bottom: three half-planes and the notch.
          const float side = std::min(0.95f - v - 1.5f * u, 0.95f - v + 1.5f * u) / std::sqrt(1 + 2.25f);
          const float notch = v + 0.95f - 0.5f * std::fabs(u);
          inside = std::min({side, notch * 0.7f, v + 0.95f}) * n * 0.5f;
          break;
        }
      }
      // The edge fades over one pixel: a centre right on it gets alpha 0.5, half a pixel further
      // in gets 1.
      const float a = std::clamp(inside + 0.5f, 0.f, 1.f);
      t->SetPixel(x, y, {1, 1, 1, a});
    }
  t->Apply();
  return t;
}

// The enum's values index the array, so its order must follow them. The textures are made on the
// first call and shared from then on.
const Texture* Icon(MinimapIcon kind) {
  static const std::shared_ptr<Texture2D> icons[] = {MakeIcon(MinimapIcon::Disc), MakeIcon(MinimapIcon::Arrow),
                                                     MakeIcon(MinimapIcon::Square)};
  return icons[static_cast<int>(kind)].get();
}

// ---- drawing -----------------------------------------------------------------------------------

float Yaw(const Transform* t) {
  const Vector3 f = t->forward();
  // Degrees clockwise from +z seen from above: a forward of {1, 0, 0} gives 90. Height is ignored.
  return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

// Where the quads of a picture go: the camera's render target, or a UI mesh.
using QuadSink = std::function<void(const Texture*, const UIVertex*)>;

// A quad centred at c with half sizes (hx, hy), turned clockwise by `degrees` on the map.
void Quad(const QuadSink& sink, const Texture* texture, Vector2 c, float hx, float hy, float degrees, Color color,
          Vector2 uv0 = {0, 0}, Vector2 uv1 = {1, 1}) {
  const float a = degrees * Mathf::Deg2Rad, cs = std::cos(a), sn = std::sin(a);
  // At 90 degrees cs is 0 and sn is 1, so the offset (0, 1) lands at (1, 0): up turns to the
  // right.
  auto at = [&](float x, float y) { return Vector2{c.x + x * cs + y * sn, c.y - x * sn + y * cs}; };
  const Color32 c32 = color;
  // Bottom-left, top-left, top-right, bottom-right. The comparison in MinimapCamera::Draw relies
  // on this order to measure the quad's edges.
  const UIVertex v[4] = {{at(-hx, -hy), {uv0.x, uv0.y}, c32},
                         {at(-hx, hy), {uv0.x, uv1.y}, c32},
                         {at(hx, hy), {uv1.x, uv1.y}, c32},
                         {at(hx, -hy), {uv1.x, uv0.y}, c32}};
  sink(texture, v);
}

// A plain colour: the middle of the square icon, which is solid.
void Plain(const QuadSink& sink, Vector2 c, float hx, float hy, float degrees, Color color) {
  Quad(sink, Icon(MinimapIcon::Square), c, hx, hy, degrees, color, {0.5f, 0.5f}, {0.5f, 0.5f});
}

// The camera's picture of w x h pixels (bottom-left origin): the streets, the route, the items and
// the compass, quad by quad into `sink`.
void Paint(const MinimapCamera& cam, Vector2 size, const QuadSink& sink) {
  const MinimapRenderer* map = MinimapRenderer::instance;
  const float w = size.x, h = size.y;
  // Pixels per metre: viewSize is the height of the view, so 200 pixels over 100 metres give 2.
  // The floor avoids a division by zero.
  const float s = h / std::max(cam.viewSize, 1e-3f);
  const float heading = cam.rotateWithObject ? Yaw(cam.transform()) : 0.f;

  // The streets: the whole target, its corners looked up in the map texture.
  const Vector2 centre{w * 0.5f, h * 0.5f};
  if (map && map->mapTexture && map->mapArea.width > 0 && map->mapArea.height > 0) {
    const Vector3 c = cam.transform()->position();
    const float a = heading * Mathf::Deg2Rad, cs = std::cos(a), sn = std::sin(a);
    auto uv = [&](float px, float py) {
      const float u = (px - centre.x) / s, v = (py - centre.y) / s;  // metres right and up on the map
      // The inverse of WorldToMap: the offset on the view is turned back by the heading and added
      // to the camera's position. At heading 90, a pixel 10 metres up has u = 0, v = 10 and looks
      // up x = c.x + 10, the way the camera faces.
      const float x = c.x + u * cs + v * sn, z = c.z - u * sn + v * cs;
      return Vector2{(x - map->mapArea.x) / map->mapArea.width, (z - map->mapArea.y) / map->mapArea.height};
    };
    const UIVertex v[4] = {{{0, 0}, uv(0, 0), Color32(Color::white)},
                           {{0, h}, uv(0, h), Color32(Color::white)},
                           {{w, h}, uv(w, h), Color32(Color::white)},
                           {{w, 0}, uv(w, 0), Color32(Color::white)}};
    sink(map->mapTexture.get(), v);
  } else {
    // Without a usable map texture one plain quad fills the view, so the rest still has a
    // background.
    Plain(sink, centre, w * 0.5f, h * 0.5f, 0, map ? map->background : Color::black);
  }

  // The route: a band of quads, then their round joints, only where it crosses the view. Each
  // group shares one texture, so it costs one draw call.
  if (map && map->route.size() >= 2) {
    // At least 3 pixels wide in all, so the route stays visible when zoomed far out.
    const float half = std::max(map->routeWidth * s * 0.5f, 1.5f);
    std::vector<Vector2> joints;
    for (std::size_t i = 0; i + 1 < map->route.size(); ++i) {
      const Vector2 a = cam.WorldToMap(map->route[i], size), b = cam.WorldToMap(map->route[i + 1], size);
      // A bounding box test: it may keep a diagonal that misses the view, but does not drop a
      // segment that touches it.
      if (std::max(a.x, b.x) < -half || std::min(a.x, b.x) > w + half || std::max(a.y, b.y) < -half ||
          std::min(a.y, b.y) > h + half)
        continue;
      const Vector2 d = b - a;
      const float len = d.magnitude();
      // The quad's length runs along y, so the turn is measured from up: d = (5, 0) gives 90
      // degrees. A segment of almost no length has no usable direction and leaves just its joint.
      if (len > 1e-3f) Plain(sink, (a + b) * 0.5f, half, len * 0.5f, std::atan2(d.x, d.y) * Mathf::Rad2Deg, map->routeColor);
      // End points are enough: a segment's start is the end of the one before, and if that one was
      // skipped, the point is out of view.
      joints.push_back(b);
    }
    for (const Vector2& j : joints) Quad(sink, Icon(MinimapIcon::Disc), j, half, half, 0, map->routeColor);
  }

  // Items by order, highlighted ones on top with a ring; within an order by icon, so each run
  // of one icon is one draw call.
  struct Shown {
    const MinimapItem* item;
    Vector2 at;
    float hx, hy;
    bool highlighted;
  };
  std::vector<Shown> shown;
  for (const MinimapItem* item : MinimapItem::All()) {
    const Vector2 p = cam.WorldToMap(item->transform()->position(), size);
    // An icon keeps at least 4 pixels each way at any zoom. World z is the map's vertical, hence
    // size.z for the height.
    const float hx = std::max(item->size.x * s * 0.5f, 2.f), hy = std::max(item->size.z * s * 0.5f, 2.f);
    if (p.x < -hx * 2 || p.x > w + hx * 2 || p.y < -hy * 2 || p.y > h + hy * 2) continue;
    // Highlighted implies that a renderer exists, which lets the ring code below read map without
    // a check.
    shown.push_back({item, p, hx, hy, map && map->itemsToHighlight.Contains(item)});
  }
  // Stable, so items that tie keep their order of enabling and overlapping icons do not swap
  // between frames.
  std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) {
    if (a.highlighted != b.highlighted) return b.highlighted;
    if (a.item->order != b.item->order) return a.item->order < b.item->order;
    return a.item->icon < b.item->icon;
  });
  bool ringsDrawn = false;
  for (const Shown& e : shown) {
    // Plain items are all drawn once the first highlighted one comes up. Drawing every ring now
    // puts the rings above the plain items and below all highlighted icons.
    if (e.highlighted && !ringsDrawn) {
      ringsDrawn = true;
      for (const Shown& r : shown) {
        if (!r.highlighted) continue;
        const float ring = std::max(r.hx, r.hy) * 1.6f;
        Quad(sink, Icon(MinimapIcon::Disc), r.at, ring, ring, 0, map->highlightColor);
      }
    }
    // The map itself is turned by heading, so it is taken off: an item facing 90 under a heading
    // of 90 points straight up.
    const float angle = e.item->rotateWithObject ? Yaw(e.item->transform()) - heading : 0.f;
    Quad(sink, Icon(e.item->icon), e.at, e.hx, e.hy, angle, e.item->color);
  }

  // The compass: an arrow at the edge towards each highlighted item out of view.
  if (const MinimapCompass* compass = MinimapCompass::instance) {
    const float arrow = std::max(8.f, h * 0.06f), margin = arrow * 1.2f;
    for (const MinimapItem* item : compass->itemsToHighlight.Items()) {
      const Vector2 p = cam.WorldToMap(item->transform()->position(), size);
      if (p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h) continue;
      const Vector2 d = p - centre;
      // Shrinks d until it meets the nearer side of the view less its margin. In a 200 x 200 view
      // the margin is 14.4, so d = (200, 50) gives k = min(85.6 / 200, 85.6 / 50) = 0.428 and the
      // arrow sits 85.6 right of and 21.4 above the centre.
      const float k = std::min((w * 0.5f - margin) / std::max(std::fabs(d.x), 1e-3f),
                               (h * 0.5f - margin) / std::max(std::fabs(d.y), 1e-3f));
      const Color c = map ? map->highlightColor : Color::yellow;
      Quad(sink, Icon(MinimapIcon::Arrow), centre + d * k, arrow, arrow, std::atan2(d.x, d.y) * Mathf::Rad2Deg, c);
    }
  }
}


void Install() {
  (void)g_resetHook;
  // With no current engine `installed` stays false, so a camera enabled later tries again.
  if (R().installed || !Engine::HasCurrent()) return;
  R().installed = true;
  Engine::Current().AddSystem(
      Engine::Stage::Render,
      [] {
        if (!Display::IsDrawing()) return;
        for (const MinimapCamera* c : MinimapCamera::All()) c->Draw();
      },
      50);
}

}  // namespace

// ---- lists -------------------------------------------------------------------------------------

int MinimapItemList::IndexOf(const MinimapItem* item) const {
  if (!item) return -1;
  int i = 0;
  for (const auto& r : items_) {
    // Empty references are skipped without being counted, so the index fits the list that Items()
    // returns, not the storage.
    if (!r) continue;
    if (r.get() == item) return i;
    ++i;
  }
  return -1;
}

void MinimapItemList::Add(MinimapItem* item) {
  if (item) items_.emplace_back(item);
}

void MinimapItemList::Remove(const MinimapItem* item) {
  // Add accepts duplicates, and this takes out just the first match.
  auto it = std::find_if(items_.begin(), items_.end(), [&](const Ref<MinimapItem>& r) { return r.get() == item; });
  if (it != items_.end()) items_.erase(it);
}

std::vector<MinimapItem*> MinimapItemList::Items() const {
  std::vector<MinimapItem*> out;
  for (const auto& r : items_)
    if (r) out.push_back(r.get());
  return out;
}

// ---- items and cameras -------------------------------------------------------------------------

const std::vector<MinimapItem*>& MinimapItem::All() { return R().items; }
void MinimapItem::OnEnable() { R().items.push_back(this); }
void MinimapItem::OnDisable() { std::erase(R().items, this); }

const std::vector<MinimapCamera*>& MinimapCamera::All() { return R().cameras; }
void MinimapCamera::OnEnable() {
  R().cameras.push_back(this);
  Install();
}
void MinimapCamera::OnDisable() { std::erase(R().cameras, this); }

Vector2 MinimapCamera::WorldToMap(Vector3 world) const {
  // Without a target the result is a fraction of a square view, with the camera's own position at
  // (0.5, 0.5).
  if (!renderTarget) return WorldToMap(world, {1, 1});
  return WorldToMap(world, {static_cast<float>(renderTarget->width()), static_cast<float>(renderTarget->height())});
}

Vector2 MinimapCamera::WorldToMap(Vector3 world, Vector2 size) const {
  const Vector3 c = transform()->position();
  float u = world.x - c.x, v = world.z - c.z;
  if (rotateWithObject) {
    const float a = Yaw(transform()) * Mathf::Deg2Rad, cs = std::cos(a), sn = std::sin(a);
    // Turns the offset so that the camera's forward points up: at heading 90, u = 10, v = 0
    // becomes ru = 0, rv = 10.
    const float ru = u * cs - v * sn, rv = u * sn + v * cs;
    u = ru, v = rv;
  }
  // Must match the scale in Paint, or items and route would drift off the streets.
  const float s = size.y / std::max(viewSize, 1e-3f);
  return {size.x * 0.5f + u * s, size.y * 0.5f + v * s};
}

void MinimapCamera::Draw() const {
  if (!renderTarget) return;
  std::vector<DrawnQuad> picture;
  picture.reserve(drawn_.size());
  Paint(*this, {static_cast<float>(renderTarget->width()), static_cast<float>(renderTarget->height())},
        [&](const Texture* t, const UIVertex* v) {
          DrawnQuad q{t, {}};
          // v points at an array local to the function that calls the sink, so the corners are
          // copied out before it returns.
          std::copy(v, v + 4, q.v);
          picture.push_back(q);
        });
  // Texture coordinates too are compared in pixels: the most a quarter of a pixel along either
  // edge of the quad spans of them.
  auto same = [](const DrawnQuad& a, const DrawnQuad& b) {
    if (a.texture != b.texture) return false;
    const float across = Vector2::Distance(a.v[3].uv, a.v[0].uv) / std::max(Vector2::Distance(a.v[3].position, a.v[0].position), 1e-3f);
    const float up = Vector2::Distance(a.v[1].uv, a.v[0].uv) / std::max(Vector2::Distance(a.v[1].position, a.v[0].position), 1e-3f);
    // A uv span of 0.5 over 200 pixels is 0.0025 per pixel, a tolerance of 0.000625. A plain quad
    // spans no uv and gets 0, which equal values still pass.
    const float uvTolerance = 0.25f * std::max(across, up);
    for (int k = 0; k < 4; ++k) {
      const UIVertex &p = a.v[k], &q = b.v[k];
      if (std::fabs(p.position.x - q.position.x) > 0.25f || std::fabs(p.position.y - q.position.y) > 0.25f ||
          std::fabs(p.uv.x - q.uv.x) > uvTolerance || std::fabs(p.uv.y - q.uv.y) > uvTolerance ||
          p.color.r != q.color.r || p.color.g != q.color.g || p.color.b != q.color.b || p.color.a != q.color.a)
        return false;
    }
    return true;
  };
  // A target made again (a new context) holds nothing.
  if (drawnInto_ == renderTarget.get() && renderTarget->IsCreated() &&
      std::equal(picture.begin(), picture.end(), drawn_.begin(), drawn_.end(), same))
    return;
  UIBatch::Begin(renderTarget->width(), renderTarget->height(), renderTarget.get());
  for (const DrawnQuad& q : picture) UIBatch::Draw(q.texture, q.v, 4);
  UIBatch::End();
  // Kept only when drawn, so each frame is compared with what the target really shows. Slow
  // movement therefore adds up until it passes a quarter of a pixel, instead of being missed frame
  // by frame.
  drawn_.swap(picture);
  drawnInto_ = renderTarget.get();
  ++draws_;
}

// ---- the view on the UI -------------------------------------------------------------------------

void MinimapView::Awake() {
  Graphic::Awake();
  // Paint lets icons and route run past the edges of the view; in a UI mesh nothing but this mask
  // cuts them off.
  if (!GetComponent<RectMask2D>()) gameObject()->AddComponent<RectMask2D>();
}

void MinimapView::Populate(UIMesh& mesh, const UIDrawContext& ctx) {
  const MinimapCamera* cam = camera;
  if (!cam || !cam->enabled() || !cam->gameObject()->activeInHierarchy() || ctx.rect.width <= 0 || ctx.rect.height <= 0)
    return;
  const Vector2 origin{ctx.rect.x, ctx.rect.y};
  const Color tint = drawColor();
  const Texture* current = nullptr;
  Paint(*cam, {ctx.rect.width, ctx.rect.height}, [&](const Texture* t, const UIVertex* v) {
    // A new texture run starts only on a change, which keeps draw calls few. The empty test makes
    // the first quad start one even if its texture is null, the value `current` begins with.
    if (t != current || mesh.vertices.empty()) mesh.UseTexture(current = t);
    Vector2 p[4], uv[4];
    for (int k = 0; k < 4; ++k) p[k] = v[k].position + origin, uv[k] = v[k].uv;
    // The first corner's colour is enough, since Paint gives all four corners of a quad the same
    // one.
    mesh.AddQuad(p, uv, Color32(Color(v[0].color) * tint));
  });
}

// ---- renderer and compass ----------------------------------------------------------------------

void MinimapRenderer::Awake() { ClaimSceneSingleton(instance, this); }
void MinimapRenderer::OnDestroy() {
  // Clears the slot only while it holds this object, so a late destruction leaves a successor in
  // place.
  if (instance.get() == this) instance = nullptr;
}

void MinimapRenderer::LateUpdate() {
  // Copied every frame, so changing cameraToShow is enough to switch views, and a camera set
  // directly on the display is overwritten.
  if (display) display->camera = cameraToShow;
}

void MinimapCompass::Awake() { ClaimSceneSingleton(instance, this); }
void MinimapCompass::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}
