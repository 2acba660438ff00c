/*
 * Turns widget rectangles into coloured, textured quads and tests screen points against them.
 * Populate chooses the mesh's texture, finds the matching area in texture coordinates and appends
 * quads in local space; Image passes bordered sprites to the nine-slice code and filled ones to
 * the fill code. Plain colour takes the same path through one white point of the UI atlas, so it
 * needs no untextured quads.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/ui_atlas.h"

// ---- UIMesh ------------------------------------------------------------------------------------

void UIMesh::AddQuad(const Vector2 pos[4], const Vector2 uv[4], Color32 color) {
  for (int i = 0; i < 4; ++i) vertices.push_back({pos[i], uv[i], color});
}

void UIMesh::AddRect(const Rect& r, const Rect& uv, Color32 color) {
  const Vector2 p[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
  const Vector2 t[4] = {{uv.xMin(), uv.yMin()}, {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}};
  AddQuad(p, t, color);
}

void UIMesh::UseTexture(const Texture* t) {
  // Before anything is added the base texture is simply replaced. Later calls record a run at the
  // next vertex: after two quads it begins at 8, and those two quads keep their earlier texture.
  if (vertices.empty() && runs.empty())
    texture = t;
  else
    runs.push_back({vertices.size(), t});
}

// ---- Graphic -----------------------------------------------------------------------------------

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(); }

bool Graphic::Raycast(Vector2 screen, const UIDrawContext& ctx) const {
  Vector2 p;
  // A point that cannot be brought into local space counts as a miss. The bounds below include all
  // four edges.
  if (!RectTransform::ScreenToLocal(ctx.world, screen, p)) return false;
  const Rect& r = ctx.rect;
  return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
}

// ---- Image -------------------------------------------------------------------------------------

namespace {

// The sprite's area in texture coordinates, or a point of white in the atlas.
Rect SpriteUV(const Sprite* sprite) {
  if (!sprite || !sprite->texture || sprite->texture->width() <= 0 || sprite->texture->height() <= 0) {
    // A UV rectangle of no size makes all corners sample the same white point, so only the vertex
    // colour shows.
    const Vector2 w = UIAtlas::whiteUV();
    return {w.x, w.y, 0.f, 0.f};
  }
  return sprite->uvRect();
}

Rect SpritePixels(const Sprite* sprite) {
  if (!sprite || !sprite->texture) return {};
  // A sprite rectangle without area stands for the whole texture.
  if (sprite->rect.width > 0 && sprite->rect.height > 0) return sprite->rect;
  return {0, 0, float(sprite->texture->width()), float(sprite->texture->height())};
}

// The largest rectangle of the sprite's aspect inside r, placed by the pivot.
Rect FitAspect(const Rect& r, const Sprite* sprite, Vector2 pivot) {
  const Rect px = SpritePixels(sprite);
  // Without a usable size on either side there is no aspect to fit, and the divisions below would
  // fail, so r is kept.
  if (px.width <= 0 || px.height <= 0 || r.width <= 0 || r.height <= 0) return r;
  const float aspect = px.width / px.height;
  Rect out = r;
  // A square sprite in a 200 by 100 rectangle has aspect 1, below 2, so the width becomes 100 and
  // pivot.x shares out the spare 100: 0.5 leaves 50 on each side.
  if (r.width / r.height > aspect) {
    out.width = r.height * aspect;
    out.x = r.x + (r.width - out.width) * pivot.x;
  } else {
    out.height = r.width / aspect;
    out.y = r.y + (r.height - out.height) * pivot.y;
  }
  return out;
}

Vector2 MapUV(const Rect& r, const Rect& uv, Vector2 p) {
  // An axis of no size maps to the start of the UV range instead of dividing by zero.
  const float fx = r.width != 0 ? (p.x - r.x) / r.width : 0.f;
  const float fy = r.height != 0 ? (p.y - r.y) / r.height : 0.f;
  return {uv.x + uv.width * fx, uv.y + uv.height * fy};
}

}  // namespace

void Image::Populate(UIMesh& mesh, const UIDrawContext& ctx) {
  mesh.texture = sprite && sprite->texture ? sprite->texture.get() : nullptr;
  const Color32 c = drawColor();
  const Rect uv = SpriteUV(sprite.get());
  Rect r = ctx.rect;
  const bool hasBorder = sprite && (sprite->border.x > 0 || sprite->border.y > 0 || sprite->border.z > 0 || sprite->border.w > 0);
  // Slicing comes before the aspect fit, so a sliced image always fills its whole rectangle.
  // Without a border, Sliced falls through to the single quad at the end.
  if (type == Type::Sliced && hasBorder) return PopulateSliced(mesh, r, uv, c);
  if (preserveAspect && sprite) r = FitAspect(r, sprite.get(), rectTransform()->pivot());
  if (type == Type::Filled) return PopulateFilled(mesh, r, uv, c);
  mesh.AddRect(r, uv, c);
}

void Image::PopulateSliced(UIMesh& mesh, const Rect& r, const Rect& uv, Color32 c) const {
  const Vector4 b = sprite->border;  // left, bottom, right, top in pixels
  const float tw = float(sprite->texture->width()), th = float(sprite->texture->height());
  // A multiplier of 2 draws a 10 pixel border 5 units wide; zero or a negative value counts as 1.
  const float unit = pixelsPerUnitMultiplier > 0.f ? 1.f / pixelsPerUnitMultiplier : 1.f;
  float left = b.x * unit, bottom = b.y * unit, right = b.z * unit, top = b.w * unit;
  // A rectangle smaller than its borders shrinks them in proportion.
  if (left + right > r.width && left + right > 0) {
    // Borders of 30 and 10 in a width of 20 give k = 0.5, so 15 and 5: the corners meet and the
    // middle column vanishes.
    const float k = r.width / (left + right);
    left *= k;
    right *= k;
  }
  if (bottom + top > r.height && bottom + top > 0) {
    const float k = r.height / (bottom + top);
    bottom *= k;
    top *= k;
  }
  const float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
  // The texture cuts use the unscaled border, so a shrunken border still shows its whole strip of
  // the sprite, only smaller.
  const float us[4] = {uv.xMin(), uv.xMin() + b.x / tw, uv.xMax() - b.z / tw, uv.xMax()};
  const float vs[4] = {uv.yMin(), uv.yMin() + b.y / th, uv.yMax() - b.w / th, uv.yMax()};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1 && !fillCenter) continue;
      // Columns or rows squeezed to nothing add no quads.
      if (xs[i + 1] - xs[i] <= 0.f || ys[j + 1] - ys[j] <= 0.f) continue;
      mesh.AddRect(Rect::MinMaxRect(xs[i], ys[j], xs[i + 1], ys[j + 1]), Rect::MinMaxRect(us[i], vs[j], us[i + 1], vs[j + 1]),
                   c);
    }
}

void Image::PopulateFilled(UIMesh& mesh, const Rect& r, const Rect& uv, Color32 c) const {
  const float amount = Mathf::Clamp01(fillAmount);
  if (amount <= 0.f) return;
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    Rect part = r, partUV = uv;
    const bool horizontal = fillMethod == FillMethod::Horizontal;
    const bool fromEnd = fillOrigin == 1;  // Right or Top
    if (horizontal) {
      // Rectangle and UVs are cut by the same fraction, so the picture is uncovered rather than
      // squashed. At 0.25 from the right, a width of 200 shows its last 50 units with the last
      // quarter of the UVs.
      part.width = r.width * amount;
      partUV.width = uv.width * amount;
      if (fromEnd) {
        part.x = r.xMax() - part.width;
        partUV.x = uv.xMax() - partUV.width;
      }
    } else {
      part.height = r.height * amount;
      partUV.height = uv.height * amount;
      if (fromEnd) {
        part.y = r.yMax() - part.height;
        partUV.y = uv.yMax() - partUV.height;
      }
    }
    mesh.AddRect(part, partUV, c);
    return;
  }

  // Radial: the part of the rectangle inside the swept angle, as a fan around the centre.
  const Vector2 centre = r.center();
  const float hw = r.width * 0.5f, hh = r.height * 0.5f;
  if (hw <= 0.f || hh <= 0.f) return;
  // Angles are in degrees, counter-clockwise from the right with y up, indexed by the Origin360
  // values; the clamp keeps other fillOrigin values inside the table.
  static constexpr float kOriginAngle[4] = {270.f, 0.f, 90.f, 180.f};  // bottom, right, top, left
  const float start = kOriginAngle[std::clamp(fillOrigin, 0, 3)];
  const float dir = fillClockwise ? -1.f : 1.f;
  const float sweep = 360.f * amount;
  auto boundary = [&](float degrees) {
    const float a = degrees * Mathf::Deg2Rad;
    const float cx = std::cos(a), cy = std::sin(a);
    // Distance along the ray to the vertical and the horizontal sides; the nearer one is where it
    // leaves the rectangle. A ray parallel to a side never meets it, hence infinity.
    const float tx = std::fabs(cx) > 1e-6f ? hw / std::fabs(cx) : Mathf::Infinity;
    const float ty = std::fabs(cy) > 1e-6f ? hh / std::fabs(cy) : Mathf::Infinity;
    const float t = std::min(tx, ty);
    return Vector2{centre.x + cx * t, centre.y + cy * t};
  };
  std::vector<Vector2> rim;
  rim.push_back(boundary(start));
  // Corners passed on the way, in sweep order.
  const float cornerAngle = std::atan2(hh, hw) * Mathf::Rad2Deg;
  float corners[4] = {cornerAngle, 180.f - cornerAngle, 180.f + cornerAngle, 360.f - cornerAngle};
  float along[4];
  // How far the sweep travels before it reaches each corner, whichever way it turns. In a square,
  // clockwise from the bottom (270), the corners at 225, 135, 45 and 315 degrees lie at 45, 135,
  // 225 and 315; a half fill sweeps 180 and so passes the first two.
  for (int i = 0; i < 4; ++i) along[i] = Mathf::Repeat((corners[i] - start) * dir, 360.f);
  int order[4] = {0, 1, 2, 3};
  std::sort(order, order + 4, [&](int a, int b) { return along[a] < along[b]; });
  for (int k : order)
    if (along[k] > 0.f && along[k] < sweep) rim.push_back(boundary(corners[k]));
  // The end point closes the rim. Corners lying exactly on the start or the end were left out
  // above, as these points already cover them.
  rim.push_back(boundary(start + dir * sweep));

  auto vertexUV = [&](Vector2 p) { return MapUV(r, uv, p); };
  // Each quad covers two slices of the fan, so the step is 2 and neighbours share a rim point.
  // With an odd slice left over, d repeats b and half of the quad has no area.
  for (size_t i = 0; i + 1 < rim.size(); i += 2) {
    const Vector2 a = rim[i], b = rim[i + 1], d = i + 2 < rim.size() ? rim[i + 2] : rim[i + 1];
    const Vector2 p[4] = {centre, a, b, d};
    const Vector2 t[4] = {vertexUV(centre), vertexUV(a), vertexUV(b), vertexUV(d)};
    mesh.AddQuad(p, t, c);
  }
}

// ---- RawImage ----------------------------------------------------------------------------------

void RawImage::Populate(UIMesh& mesh, const UIDrawContext& ctx) {
  if (texture) {
    mesh.texture = texture.get();
    mesh.AddRect(ctx.rect, uvRect, drawColor());
  } else {
    // The mesh's texture is left alone here, so it must arrive as nullptr for the white point to
    // be read from the UI atlas.
    const Vector2 w = UIAtlas::whiteUV();
    mesh.AddRect(ctx.rect, {w.x, w.y, 0.f, 0.f}, drawColor());
  }
}
