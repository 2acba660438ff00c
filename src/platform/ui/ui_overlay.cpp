#include "platform/ui/ui_overlay.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "platform/render/render.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui_atlas.h"

namespace {

struct Stats {
  int drawCalls = 0, graphics = 0, quads = 0;
};
Stats g_stats;
bool g_installed = false;
struct Element {
  const Texture* texture;
  bool alphaOnly;
  size_t begin, end;  // vertices
  Rect bounds;
  int material = 0, depth = 0;
};
// What Build made for Submit: the quads and the elements they are drawn in.
std::vector<UIVertex> g_vertices;
std::vector<Element> g_elements;
bool g_built = false;
const bool g_resetHook = [] {
  Engine::AddResetHook([] {
    g_installed = false;
    g_stats = {};
    g_built = false;
    g_vertices.clear();
    g_elements.clear();
  });
  return true;
}();

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

void Visit(GameObject* go, const Matrix4x4& parentWorld, Vector2 parentSize, Vector2 parentPivot, float scale,
           bool clipped, Rect clip, std::vector<UIOverlay::Entry>& out) {
  if (!go->activeSelf() || go->IsDestroyed()) return;
  Vector2 size, pivot;
  if (auto* rt = go->GetComponent<RectTransform>()) {
    rt->Place(parentSize, parentPivot);
    size = rt->SizeIn(parentSize);
    pivot = rt->pivot();
  }
  const Transform* t = go->transform();
  const Matrix4x4 world = parentWorld * Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
  const Rect rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  for (const auto& c : go->components()) {
    if (c->IsDestroyed() || !c->enabled()) continue;
    if (dynamic_cast<RectMask2D*>(c.get())) {
      Vector3 p[4] = {{rect.xMin(), rect.yMin(), 0}, {rect.xMin(), rect.yMax(), 0}, {rect.xMax(), rect.yMax(), 0},
                      {rect.xMax(), rect.yMin(), 0}};
      float x0 = Mathf::Infinity, y0 = Mathf::Infinity, x1 = -Mathf::Infinity, y1 = -Mathf::Infinity;
      for (auto& v : p) {
        v = world.MultiplyPoint3x4(v);
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
      }
      const Rect mask = Rect::MinMaxRect(x0, y0, x1, y1);
      clip = clipped ? Intersect(clip, mask) : mask;
      clipped = true;
    }
  }
  for (const auto& c : go->components())
    if (!c->IsDestroyed() && c->enabled())
      if (auto* g = dynamic_cast<Graphic*>(c.get())) out.push_back({g, world, rect, scale, clipped, clip});
  for (int i = 0; i < t->childCount(); ++i)
    Visit(t->GetChild(i)->gameObject(), world, size, pivot, scale, clipped, clip, out);
}

// ---- clipping ----------------------------------------------------------------------------------

struct ClipVertex {
  Vector2 p, uv;
  Color c;
};

ClipVertex LerpVertex(const ClipVertex& a, const ClipVertex& b, float t) {
  return {Vector2::LerpUnclamped(a.p, b.p, t), Vector2::LerpUnclamped(a.uv, b.uv, t), Color::LerpUnclamped(a.c, b.c, t)};
}

// Clips a triangle to the rectangle (one edge at a time) and appends the piece as quads of a fan.
void ClipTriangle(const ClipVertex tri[3], const Rect& clip, std::vector<UIVertex>& out) {
  std::vector<ClipVertex> poly(tri, tri + 3), next;
  for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
    auto inside = [&](const ClipVertex& v) {
      switch (edge) {
        case 0: return v.p.x >= clip.xMin();
        case 1: return v.p.x <= clip.xMax();
        case 2: return v.p.y >= clip.yMin();
        default: return v.p.y <= clip.yMax();
      }
    };
    auto cut = [&](const ClipVertex& a, const ClipVertex& b) {
      const float t = edge == 0   ? (clip.xMin() - a.p.x) / (b.p.x - a.p.x)
                      : edge == 1 ? (clip.xMax() - a.p.x) / (b.p.x - a.p.x)
                      : edge == 2 ? (clip.yMin() - a.p.y) / (b.p.y - a.p.y)
                                  : (clip.yMax() - a.p.y) / (b.p.y - a.p.y);
      return LerpVertex(a, b, t);
    };
    next.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
      const ClipVertex& a = poly[i];
      const ClipVertex& b = poly[(i + 1) % poly.size()];
      const bool ia = inside(a), ib = inside(b);
      if (ia) next.push_back(a);
      if (ia != ib) next.push_back(cut(a, b));
    }
    poly.swap(next);
  }
  if (poly.size() < 3) return;
  auto emit = [&](const ClipVertex& v) { out.push_back({v.p, v.uv, Color32(v.c)}); };
  for (size_t i = 1; i + 1 < poly.size(); i += 2) {
    const ClipVertex& last = i + 2 < poly.size() ? poly[i + 2] : poly[i + 1];
    emit(poly[0]);
    emit(poly[i]);
    emit(poly[i + 1]);
    emit(last);
  }
}

// Appends a screen-space quad cut to the visible area: the clip rectangle (already within the
// screen) or the screen. Nothing reaches the GPU outside the frame, and panels resting off screen
// cost nothing.
void AppendQuad(const UIVertex* q, const Rect& visible, std::vector<UIVertex>& out) {
  float x0 = q[0].position.x, x1 = x0, y0 = q[0].position.y, y1 = y0;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, q[i].position.x), x1 = std::max(x1, q[i].position.x);
    y0 = std::min(y0, q[i].position.y), y1 = std::max(y1, q[i].position.y);
  }
  if (x1 <= visible.xMin() || x0 >= visible.xMax() || y1 <= visible.yMin() || y0 >= visible.yMax()) return;
  if (x0 < visible.xMin() || x1 > visible.xMax() || y0 < visible.yMin() || y1 > visible.yMax()) {
    ClipVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {q[i].position, q[i].uv, Color(q[i].color)};
    const ClipVertex a[3] = {v[0], v[1], v[2]}, b[3] = {v[0], v[2], v[3]};
    ClipTriangle(a, visible, out);
    ClipTriangle(b, visible, out);
    return;
  }
  out.insert(out.end(), q, q + 4);
}

// ---- batching ----------------------------------------------------------------------------------

bool Overlaps(const Rect& a, const Rect& b) {
  return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

// Drawing order that keeps every overlapping pair in hierarchy order but lets the rest group by
// texture: an element sits one level above the highest overlapping earlier element of another
// texture, and on the level of one with its own texture.
std::vector<int> BatchOrder(std::vector<Element>& elements) {
  std::vector<std::pair<const Texture*, bool>> materials;
  for (auto& e : elements) {
    auto key = std::make_pair(e.texture, e.alphaOnly);
    auto it = std::find(materials.begin(), materials.end(), key);
    e.material = int(it - materials.begin());
    if (it == materials.end()) materials.push_back(key);
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    int depth = 0;
    for (size_t j = 0; j < i; ++j)
      if (elements[j].depth + 1 > depth && Overlaps(elements[i].bounds, elements[j].bounds))
        depth = std::max(depth, elements[j].depth + (elements[j].material != elements[i].material ? 1 : 0));
    elements[i].depth = depth;
  }
  std::vector<int> order(elements.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const Element& x = elements[a];
    const Element& y = elements[b];
    return x.depth != y.depth ? x.depth < y.depth : x.material < y.material;
  });
  return order;
}

// The screen rectangle of a quad whose corners (bottom-left, top-left, top-right, bottom-right)
// stand upright, all at full opacity; nothing for any other quad.
std::optional<Rect> UprightOpaqueQuad(const UIVertex* q) {
  for (int k = 0; k < 4; ++k)
    if (q[k].color.a != 255) return std::nullopt;
  const Vector2 p0 = q[0].position, p2 = q[2].position;
  if (q[1].position.x != p0.x || q[3].position.x != p2.x || q[1].position.y != p2.y || q[3].position.y != p0.y)
    return std::nullopt;
  return Rect::MinMaxRect(std::min(p0.x, p2.x), std::min(p0.y, p2.y), std::max(p0.x, p2.x), std::max(p0.y, p2.y));
}

// The screen rectangle of a quad's fully opaque part, when it has one: an upright opaque quad of
// a texture that is opaque all over (the minimap's streets, however turned), or of the UI atlas
// with its texture coordinates along its sides, as far as the image is opaque there.
std::optional<Rect> OpaquePart(const UIVertex* q, const Texture* texture, const Texture* atlas) {
  const std::optional<Rect> whole = UprightOpaqueQuad(q);
  if (!whole) return std::nullopt;
  if (texture && texture != atlas) return texture->opaque() ? whole : std::nullopt;
  const Vector2 p0 = q[0].position, p2 = q[2].position, t0 = q[0].uv, t2 = q[2].uv;
  if (q[1].uv.x != t0.x || q[3].uv.x != t2.x || q[1].uv.y != t2.y || q[3].uv.y != t0.y) return std::nullopt;
  const Rect uv = Rect::MinMaxRect(std::min(t0.x, t2.x), std::min(t0.y, t2.y), std::max(t0.x, t2.x), std::max(t0.y, t2.y));
  const std::optional<Rect> core = UIAtlas::OpaqueWithin(uv);
  if (!core) return std::nullopt;
  // Texture coordinates to screen along each axis (a point of texture covers the whole side).
  auto side = [](float a, float b, float ta, float tb, float c0, float c1, float& out0, float& out1) {
    if (ta == tb) {
      out0 = std::min(a, b), out1 = std::max(a, b);
      return;
    }
    const float s0 = a + (b - a) * (c0 - ta) / (tb - ta), s1 = a + (b - a) * (c1 - ta) / (tb - ta);
    out0 = std::min(s0, s1), out1 = std::max(s0, s1);
  };
  float x0, x1, y0, y1;
  side(p0.x, p2.x, t0.x, t2.x, core->xMin(), core->xMax(), x0, x1);
  side(p0.y, p2.y, t0.y, t2.y, core->yMin(), core->yMax(), y0, y1);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

// The rectangles that pay for the draw each costs: the larger first, none inside another (the
// route's pieces on the minimap) and none under a 16 x 16 pixels' area.
std::vector<Rect> Worthwhile(std::vector<Rect> areas) {
  constexpr float kLeast = 16 * 16;
  std::stable_sort(areas.begin(), areas.end(), [](const Rect& a, const Rect& b) { return a.width * a.height > b.width * b.height; });
  std::vector<Rect> kept;
  for (const Rect& r : areas) {
    if (r.width * r.height < kLeast) break;
    const bool inside = std::any_of(kept.begin(), kept.end(), [&](const Rect& k) {
      return r.xMin() >= k.xMin() && r.yMin() >= k.yMin() && r.xMax() <= k.xMax() && r.yMax() <= k.yMax();
    });
    if (!inside) kept.push_back(r);
  }
  return kept;
}

}  // namespace

void UIOverlay::Install() {
  (void)g_resetHook;
  if (g_installed || !Engine::HasCurrent()) return;
  g_installed = true;
  Engine::Current().AddSystem(Engine::Stage::Render, [] { Build(); }, -500);
  Engine::Current().AddSystem(Engine::Stage::Render, [] { Submit(); }, 100);
}

std::vector<UIOverlay::Entry> UIOverlay::CollectGraphics() {
  std::vector<Entry> out;
  for (Canvas* canvas : Canvas::RootCanvases()) {
    RectTransform* rt = canvas->rectTransform();
    rt->PlaceChain();
    const Transform* t = canvas->transform();
    const Matrix4x4 world = Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
    const Vector2 size = canvas->ScreenSize();
    const Rect rect{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    const float scale = canvas->scaleFactor();
    GameObject* go = canvas->gameObject();
    for (const auto& c : go->components())
      if (!c->IsDestroyed() && c->enabled())
        if (auto* g = dynamic_cast<Graphic*>(c.get())) out.push_back({g, world, rect, scale, false, {}});
    for (int i = 0; i < t->childCount(); ++i)
      Visit(t->GetChild(i)->gameObject(), world, size, {0.5f, 0.5f}, scale, false, {}, out);
  }
  return out;
}

void UIOverlay::Build() {
  GUI::SyncOverlay();
  const std::vector<Entry> entries = CollectGraphics();
  g_stats = {};
  g_vertices.clear();
  g_elements.clear();
  g_built = true;
  if (entries.empty()) {
    UIBatch::SetOpaqueAreas({});
    return;
  }

  // Text layouts first, so that every glyph is in the atlas before any texture coordinate is made.
  std::vector<UIDrawContext> contexts;
  contexts.reserve(entries.size());
  for (const Entry& e : entries) {
    contexts.push_back({e.rect, e.world, e.canvasScale});
    e.graphic->Prepare(contexts.back());
  }
  const Texture* atlas = UIAtlas::texture().get();
  Font::AtlasTexture();

  std::vector<UIVertex>& vertices = g_vertices;
  std::vector<Element>& elements = g_elements;
  UIMesh mesh;
  const Rect screen{0, 0, float(Screen::width), float(Screen::height)};
  std::vector<Rect> opaque;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    mesh.vertices.clear();
    mesh.texture = nullptr;
    mesh.alphaOnly = false;
    mesh.runs.clear();
    e.graphic->Populate(mesh, contexts[i]);
    if (mesh.vertices.empty()) continue;
    const Rect visible = e.clipped ? Intersect(e.clip, screen) : screen;
    bool drawn = false;
    // One element per run of one texture.
    for (size_t run = 0; run <= mesh.runs.size(); ++run) {
      const size_t from = run == 0 ? 0 : mesh.runs[run - 1].begin;
      const size_t to = run < mesh.runs.size() ? mesh.runs[run].begin : mesh.vertices.size();
      const Texture* texture = run == 0 ? mesh.texture : mesh.runs[run - 1].texture;
      const size_t begin = vertices.size();
      for (size_t q = from; q + 3 < to; q += 4) {
        // A quad of no opacity changes no pixel: not drawn (a clear drag area covers the screen),
        // while its graphic stays a hit target.
        const UIVertex* in = &mesh.vertices[q];
        if (in[0].color.a == 0 && in[1].color.a == 0 && in[2].color.a == 0 && in[3].color.a == 0) continue;
        UIVertex quad[4];
        for (int k = 0; k < 4; ++k) {
          quad[k] = mesh.vertices[q + k];
          const Vector3 p = e.world.MultiplyPoint3x4({quad[k].position.x, quad[k].position.y, 0.f});
          quad[k].position = {p.x, p.y};
        }
        const size_t at = vertices.size();
        AppendQuad(quad, visible, vertices);
        // An unclipped quad that hides what lies under it (glyphs never do).
        if (!mesh.alphaOnly && vertices.size() == at + 4)
          if (const std::optional<Rect> part = OpaquePart(&vertices[at], texture, atlas)) opaque.push_back(*part);
      }
      if (vertices.size() == begin) continue;
      float x0 = Mathf::Infinity, y0 = Mathf::Infinity, x1 = -Mathf::Infinity, y1 = -Mathf::Infinity;
      for (size_t v = begin; v < vertices.size(); ++v) {
        const Vector2 p = vertices[v].position;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
      elements.push_back({texture ? texture : atlas, mesh.alphaOnly, begin, vertices.size(), Rect::MinMaxRect(x0, y0, x1, y1)});
      drawn = true;
    }
    if (drawn) ++g_stats.graphics;
  }
  UIBatch::SetOpaqueAreas(Worthwhile(std::move(opaque)));
}

void UIOverlay::Submit() {
  if (!g_built) Build();
  g_built = false;
  if (g_elements.empty()) return;
  const std::vector<int> order = BatchOrder(g_elements);
  UIBatch::Begin(Screen::width, Screen::height);
  const Element* previous = nullptr;
  for (int index : order) {
    const Element& e = g_elements[index];
    UIBatch::Draw(e.texture, g_vertices.data() + e.begin, e.end - e.begin, nullptr, e.alphaOnly);
    if (!previous || previous->material != e.material) ++g_stats.drawCalls;
    previous = &e;
    g_stats.quads += int(e.end - e.begin) / 4;
  }
  UIBatch::End();
}

void UIOverlay::Draw() {
  Build();
  Submit();
}

int UIOverlay::drawCallsLastFrame() { return g_stats.drawCalls; }
int UIOverlay::graphicsLastFrame() { return g_stats.graphics; }
int UIOverlay::quadsLastFrame() { return g_stats.quads; }
