// Builds the city's scene objects. Bodies stay few: the ground, the markings and the lawns are one
// mesh, all pavements another, each block one static triangle collider. What is drawn is split
// finer, so culling sends the renderer little that is out of view: a block's buildings and trees
// in chunks of about a quarter block (glass fronts in chunks of their own), each piece of street furniture
// an object of its own sharing its kind's mesh, drawn instanced and only as far as the view says.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "city/city.h"
#include "city/city_textures.h"
#include "city/mesh_builder.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace {

using CityTextures::BandUV;
using CityTextures::PlainUV;

constexpr float kFloor = 3.2f;       // storey height the generator builds with
constexpr float kFar = 1500.f;       // the ground reaches this far past the walls
constexpr float kMarkingLift = 0.012f;
constexpr float kKerbBand = 0.3f;    // width of the kerb stones at the pavement's edge
constexpr int kArcSegments = 6;      // per rounded kerb corner
constexpr float kChunk = 40.f;       // side of the drawn chunks of a block

constexpr Color32 kAsphalt{72, 73, 77, 255};
constexpr Color32 kOutside{92, 104, 74, 255};
constexpr Color32 kLawn{86, 134, 62, 255};
constexpr Color32 kMarking{236, 236, 230, 255};
constexpr Color32 kPavement{142, 139, 133, 255};
constexpr Color32 kPlazaPaving{190, 172, 150, 255};
constexpr Color32 kKerb{205, 203, 196, 255};
constexpr Color32 kWall{150, 148, 144, 255};

Color32 ToColour(const std::vector<float>& rgb, float scale = 1.f) {
  auto byte = [&](std::size_t i) {
    const float v = i < rgb.size() ? rgb[i] * scale : 1.f;
    return static_cast<std::uint8_t>(Mathf::Clamp01(v) * 255.f + 0.5f);
  };
  return {byte(0), byte(1), byte(2), 255};
}

Color32 Mix(Color32 a, Color32 b, float t) {
  auto m = [&](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>(x + (y - x) * t + 0.5f); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

float Hash01(std::uint32_t i) {
  i ^= i >> 16;
  i *= 0x7feb352dU;
  i ^= i >> 15;
  return static_cast<float>(i & 0xffff) / 65535.f;
}

// Opaque queues: buildings first, then pavements, then the ground, so the software renderer's depth
// test throws away the ground and kerbs hidden behind buildings before shading them.
constexpr int kBuildingQueue = RenderQueue::Geometry - 20;
constexpr int kPavementQueue = RenderQueue::Geometry - 10;
constexpr int kGroundQueue = RenderQueue::Geometry;

// The city's sun: the brightest directional light of a level, so the one that lights and shadows it.
Quaternion SunRotation() { return Quaternion::Euler(50.f, 30.f, 0.f); }

std::shared_ptr<Material> MakeMaterial(const char* name, std::shared_ptr<Texture2D> texture, float gloss, int queue) {
  auto m = std::make_shared<Material>(Shader::Find("Standard"));
  m->name = name;
  m->renderQueue = queue;
  m->SetMainTexture(std::move(texture));
  m->SetFloat("_Glossiness", gloss);
  return m;
}

GameObject* MeshObject(const char* name, Transform* parent, std::shared_ptr<Mesh> mesh,
                       std::vector<std::shared_ptr<Material>> materials) {
  GameObject* go = GameObject::Create(name, parent);
  go->AddComponent<MeshFilter>()->mesh = std::move(mesh);
  go->AddComponent<MeshRenderer>()->SetSharedMaterials(std::move(materials));
  return go;
}

void AddMeshCollider(GameObject* go, CollisionBuilder& c) {
  if (c.empty()) return;
  go->AddComponent<MeshCollider>()->SetMesh(std::move(c.vertices()), std::move(c.triangles()));
}

// An up-facing rectangle at height y whose texture repeats every `tile` metres of the world.
void Flat(MeshBuilder& b, float x0, float z0, float x1, float z1, float y, Color32 colour, float tile) {
  if (x1 <= x0 || z1 <= z0) return;
  b.Polygon(0, {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}}, Vector3::up,
            {{x0 / tile, z0 / tile}, {x0 / tile, z1 / tile}, {x1 / tile, z1 / tile}, {x1 / tile, z0 / tile}}, colour);
}

// A marking: a flat strip from a to b (on the road), `width` wide.
void Strip(MeshBuilder& b, Vector3 a, Vector3 c, float width, float y) {
  const Vector3 along = (c - a).normalized();
  const Vector3 side = Vector3{along.z, 0, -along.x} * (width * 0.5f);
  a.y = c.y = y;
  const auto uv = [](const Vector3& p) { return Vector2{p.x, p.z} / CityTextures::kGrainTile; };
  const Vector3 p0 = a - side, p1 = a + side, p2 = c + side, p3 = c - side;
  b.Polygon(0, {p0, p1, p2, p3}, Vector3::up, {uv(p0), uv(p1), uv(p2), uv(p3)}, kMarking);
}

// The kerb line of a block, going round it; corners rounded by `radius` after moving in by inset.
std::vector<Vector3> Outline(const CityBlock& block, float inset, float y) {
  const float r = std::max(block.radius - inset, 0.f);
  const float x0 = block.x0 + inset, z0 = block.z0 + inset, x1 = block.x1 - inset, z1 = block.z1 - inset;
  const Vector2 centres[4] = {{x1 - r, z1 - r}, {x0 + r, z1 - r}, {x0 + r, z0 + r}, {x1 - r, z0 + r}};
  std::vector<Vector3> out;
  for (int c = 0; c < 4; ++c) {
    const int steps = r > 0.f ? kArcSegments : 0;
    for (int k = 0; k <= steps; ++k) {
      const float a = (90.f * c + (steps ? 90.f * k / steps : 0.f)) * Mathf::Deg2Rad;
      out.push_back({centres[c].x + std::cos(a) * r, y, centres[c].y + std::sin(a) * r});
    }
  }
  return out;
}

// ---- buildings ------------------------------------------------------------------------------------

struct Look {
  CityTextures::Band band;
  float bay;  // metres of wall per window bay
  bool shops; // may have a shopfront ground floor
  bool glass;
};

Look LookOf(const std::string& style, int index) {
  using namespace CityTextures;
  if (style == "brick") return {kBrick, 3.f, true, false};
  if (style == "stone") return {kStone, 3.4f, true, false};
  if (style == "glass") return {kGlass, 2.4f, false, true};
  if (style == "painted") return {kPainted, 3.2f, true, false};
  if (style == "concrete") return {index % 2 ? kRibbon : kOffice, 4.f, false, false};
  return {kPlain, 4.f, false, false};
}

constexpr float kTouch = 0.02f;  // faces nearer than this touch
constexpr float kSeal = 0.05f;   // a wall partly hidden by a neighbour reaches this far into it

// A building's box as drawn: x0..x1 by z0..z1, from y0 (its foot, on the kerb or what it stands
// on) to y1.
struct Box {
  float x0, x1, z0, z1, y0, y1;
};

// Moves values nearer than `within` to one another onto the lowest of them.
void Weld(std::vector<float*> values, float within = kTouch) {
  std::sort(values.begin(), values.end(), [](const float* a, const float* b) { return *a < *b; });
  float anchor = 0.f, last = -Mathf::Infinity;
  for (float* v : values) {
    if (*v - last > within) anchor = *v;
    last = *v;
    *v = anchor;
  }
}

// The boxes of a block's buildings with the faces that touch welded to the same value: rounded
// to centimetres in the data, neighbours stand a few millimetres apart, a slit seen up close.
std::vector<Box> WeldedBoxes(const CityData& data, const std::vector<int>& block) {
  std::vector<Box> boxes;
  for (int i : block) {
    const CityBuilding& b = data.buildings[i];
    const float foot = b.y + data.kerbHeight;
    boxes.push_back({b.x - b.w * 0.5f, b.x + b.w * 0.5f, b.z - b.d * 0.5f, b.z + b.d * 0.5f, foot, foot + b.h});
  }
  std::vector<float*> xs, zs, ys;
  for (Box& b : boxes) {
    xs.insert(xs.end(), {&b.x0, &b.x1});
    zs.insert(zs.end(), {&b.z0, &b.z1});
    ys.insert(ys.end(), {&b.y0, &b.y1});
  }
  Weld(std::move(xs));
  Weld(std::move(zs));
  Weld(std::move(ys));
  return boxes;
}

// How high up wall w (south, east, north, west) of box k is hidden by a neighbour standing
// against it along its whole width: that part is never seen, so it is not drawn.
float HiddenUpTo(const std::vector<Box>& boxes, int k, int w) {
  const Box& a = boxes[k];
  const bool alongX = w % 2 == 0;  // south and north walls run along x
  const float face = w == 0 ? a.z0 : w == 1 ? a.x1 : w == 2 ? a.z1 : a.x0;
  const float lo = alongX ? a.x0 : a.z0, hi = alongX ? a.x1 : a.z1;
  float hidden = a.y0;
  for (int j = 0; j < static_cast<int>(boxes.size()); ++j) {
    const Box& b = boxes[j];
    if (j == k || b.y0 > a.y0 + kTouch) continue;
    const float other = w == 0 ? b.z1 : w == 1 ? b.x0 : w == 2 ? b.z0 : b.x1;
    const float blo = alongX ? b.x0 : b.z0, bhi = alongX ? b.x1 : b.z1;
    if (Mathf::Abs(face - other) < kTouch && blo <= lo + kTouch && bhi >= hi - kTouch) hidden = std::max(hidden, b.y1);
  }
  return hidden;
}

// A wall or roof of a building, kept until the whole block is known.
struct Face {
  int chunk;
  std::vector<Vector3> corners;
  std::vector<Vector2> uvs;
  Vector3 normal;
  Color32 colour;
};

// Where buildings touch, a corner of one face lies on an edge of another (a T-junction): the
// rasterizer fills two faces pixel-tight only along edges they share end to end, so such a seam
// cracks and shows what is behind. The sealer puts every corner of the block's faces into the
// edges it lies on; the faces are axis-aligned rectangles with welded coordinates, so a corner
// lies on an edge exactly when two of its coordinates are the edge's.
class Sealer {
 public:
  void Add(const Face& f) {
    for (const Vector3& p : f.corners)
      for (int axis = 0; axis < 3; ++axis) lines_[Key(axis, p)].push_back(p[axis]);
  }

  void Emit(const Face& f, MeshBuilder& mesh) {
    std::vector<Vector3> corners;
    std::vector<Vector2> uvs;
    const std::size_t n = f.corners.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Vector3 &p = f.corners[i], &q = f.corners[(i + 1) % n];
      corners.push_back(p), uvs.push_back(f.uvs[i]);
      int axis = -1, differ = 0;
      for (int a = 0; a < 3; ++a)
        if (p[a] != q[a]) axis = a, ++differ;
      if (differ != 1) continue;
      std::vector<float>& on = Line(axis, p);
      const bool up = q[axis] > p[axis];
      auto inside = [&](float v) { return up ? v > p[axis] && v < q[axis] : v < p[axis] && v > q[axis]; };
      const std::size_t before = corners.size();
      for (float v : on) {
        if (!inside(v)) continue;
        Vector3 at = p;
        (axis == 0 ? at.x : axis == 1 ? at.y : at.z) = v;
        corners.push_back(at);
        uvs.push_back(Vector2::Lerp(f.uvs[i], f.uvs[(i + 1) % n], (v - p[axis]) / (q[axis] - p[axis])));
      }
      if (!up) {
        std::reverse(corners.begin() + static_cast<std::ptrdiff_t>(before), corners.end());
        std::reverse(uvs.begin() + static_cast<std::ptrdiff_t>(before), uvs.end());
      }
    }
    mesh.Polygon(0, corners, f.normal, uvs, f.colour);
  }

 private:
  using LineKey = std::tuple<int, float, float>;
  static LineKey Key(int axis, const Vector3& p) { return {axis, p[(axis + 1) % 3], p[(axis + 2) % 3]}; }
  std::vector<float>& Line(int axis, const Vector3& p) {
    std::vector<float>& on = lines_[Key(axis, p)];
    if (!std::is_sorted(on.begin(), on.end())) {
      std::sort(on.begin(), on.end());
      on.erase(std::unique(on.begin(), on.end()), on.end());
    }
    return on;
  }
  std::map<LineKey, std::vector<float>> lines_;
};

// The walls, roof and cornice of building `index` (box k of its block) into faces. A wall is a quad per kind of storey (a shopfront ground floor, the
// floors above with the texture repeating per floor, a plain top), cut along the wall into runs
// of at most kBandBays bays.
void AddBuilding(std::vector<Face>& faces, int chunk, CollisionBuilder& collision,
                 const CityData& data, const std::vector<Box>& boxes, int k, int index) {
  using CityTextures::kBandBays;
  const CityBuilding& building = data.buildings[index];
  const Box& b = boxes[k];
  const CityFacade& facade = data.facades[building.facade];
  const Look look = LookOf(facade.style, index);
  const Color32 colour = ToColour(facade.color, 0.94f + 0.12f * Hash01(static_cast<std::uint32_t>(index) * 7919U));
  const int floors = look.band == CityTextures::kPlain ? 0 : static_cast<int>(building.h / kFloor + 1e-3f);
  const bool shops = look.shops && building.y == 0.f && floors > 0 && Hash01(static_cast<std::uint32_t>(index) * 104729U) < 0.6f;
  const float base = b.y0, top = b.y1, floorsTop = base + floors * kFloor, shopTop = shops ? base + kFloor : base;
  // Walls run from corner to corner, left to right as seen from outside.
  const Vector3 corners[5] = {{b.x0, 0, b.z0}, {b.x1, 0, b.z0}, {b.x1, 0, b.z1}, {b.x0, 0, b.z1}, {b.x0, 0, b.z0}};
  const Vector3 normals[4] = {Vector3::back, Vector3::right, Vector3::forward, Vector3::left};
  for (int w = 0; w < 4; ++w) {
    const Vector3 a = corners[w], c = corners[w + 1];
    const float length = Vector3::Distance(a, c);
    // Where a neighbour hides the foot of the wall, the wall starts a little inside it, under its
    // roof: a seam along the roof's edge could crack.
    const float hidden = HiddenUpTo(boxes, k, w);
    const float from = hidden > base ? std::max(base, hidden - kSeal) : base;
    auto storeys = [&](CityTextures::Band band, float bay, float y0, float y1, bool plain) {
      y0 = std::max(y0, from);
      if (y1 - y0 <= 0.01f) return;
      const int bays = std::max(1, static_cast<int>(std::round(length / bay)));
      const int runs = plain ? 1 : (bays + kBandBays - 1) / kBandBays;
      const float v0 = (y0 - base) / kFloor, v1 = (y1 - base) / kFloor;
      Vector3 p = a;
      for (int r = 0; r < runs; ++r) {
        const int first = bays * r / runs, last = bays * (r + 1) / runs;
        const Vector3 q = last == bays ? c : a + (c - a) * (static_cast<float>(last) / bays);
        const float u = static_cast<float>(last - first);
        Face f{chunk, {p + Vector3{0, y0, 0}, p + Vector3{0, y1, 0}, q + Vector3{0, y1, 0}, q + Vector3{0, y0, 0}},
               {BandUV(band, 0, v0), BandUV(band, 0, v1), BandUV(band, u, v1), BandUV(band, u, v0)}, normals[w], colour};
        if (plain) f.uvs.assign(4, PlainUV());
        faces.push_back(std::move(f));
        p = q;
      }
    };
    if (shops) storeys(CityTextures::kShop, 5.5f, base, shopTop, false);
    storeys(look.band, look.bay, shopTop, floorsTop, false);
    storeys(CityTextures::kPlain, look.bay, floorsTop, top, true);
  }
  const Color32 roof = Mix(colour, {96, 96, 98, 255}, 0.7f);
  faces.push_back({chunk, {{b.x0, top, b.z0}, {b.x0, top, b.z1}, {b.x1, top, b.z1}, {b.x1, top, b.z0}},
                   {PlainUV(), PlainUV(), PlainUV(), PlainUV()}, Vector3::up, roof});
  // Masonry fronts end in a cornice (sealed too: its corners may meet a neighbour's edges).
  if (look.shops && floors > 0) {
    const Vector3 lo{b.x0 - 0.25f, top - 0.35f, b.z0 - 0.25f}, hi{b.x1 + 0.25f, top + 0.1f, b.z1 + 0.25f};
    const Color32 cornice = Mix(colour, {255, 255, 255, 255}, 0.35f);
    auto at = [&](int bits) { return Vector3{bits & 1 ? hi.x : lo.x, bits & 2 ? hi.y : lo.y, bits & 4 ? hi.z : lo.z}; };
    const struct {
      int corners[4];
      Vector3 normal;
    } sides[6] = {{{1, 3, 7, 5}, Vector3::right}, {{0, 4, 6, 2}, Vector3::left}, {{2, 6, 7, 3}, Vector3::up},
                  {{0, 1, 5, 4}, Vector3::down}, {{4, 5, 7, 6}, Vector3::forward}, {{0, 2, 3, 1}, Vector3::back}};
    for (const auto& side : sides)
      faces.push_back({chunk, {at(side.corners[0]), at(side.corners[1]), at(side.corners[2]), at(side.corners[3])},
                       {PlainUV(), PlainUV(), PlainUV(), PlainUV()}, side.normal, cornice});
  }
  collision.Box({b.x0, base, b.z0}, {b.x1, top, b.z1});
}

// ---- street furniture -----------------------------------------------------------------------------

// Furniture of a kind is one shared mesh standing at the origin facing +Z: each piece is an
// object of its own, so the renderer culls them one by one and draws all of a kind with one
// instanced call. Trees go into their chunk's mesh instead: their crowns do not turn with them.
constexpr Color32 kLeaves[3] = {{62, 112, 48, 255}, {76, 122, 44, 255}, {52, 100, 56, 255}};

float TreeScale(int index) { return 0.85f + 0.3f * Hash01(static_cast<std::uint32_t>(index) * 31U); }

void AddPropMesh(MeshBuilder& m, const std::string& kind, const Placement& at = {}, int index = 0) {
  const Vector2 uv = PlainUV();
  const Color32 metal{58, 62, 68, 255};
  if (kind == "lamp") {
    m.Box(0, {-0.15f, 0, -0.15f}, {0.15f, 0.5f, 0.15f}, uv, metal, at);
    m.Prism(0, 0.08f, 0.06f, 0.5f, 6.f, 6, uv, metal, at);
    m.Box(0, {-0.05f, 5.85f, -0.05f}, {0.05f, 5.95f, 1.3f}, uv, metal, at);
    m.Box(0, {-0.18f, 5.72f, 1.1f}, {0.18f, 5.92f, 1.65f}, uv, metal, at);
    m.Box(0, {-0.14f, 5.69f, 1.15f}, {0.14f, 5.72f, 1.6f}, uv, {255, 244, 210, 255}, at, true);
  } else if (kind == "tree") {
    const Color32 leaves = kLeaves[index % 3];
    const float scale = TreeScale(index);
    m.Prism(0, 0.16f, 0.12f, 0.f, 2.6f * scale, 5, uv, {96, 70, 48, 255}, at);
    m.Ball(0, at.Apply(Vector3{0, 3.7f, 0} * scale), 1.8f * scale, uv, leaves);
    m.Ball(0, at.Apply(Vector3{0.7f, 4.4f, 0.3f} * scale), 1.2f * scale, uv, Mix(leaves, {120, 150, 60, 255}, 0.2f));
  } else if (kind == "bench") {
    const Color32 wood{146, 100, 62, 255};
    m.Box(0, {-0.8f, 0.42f, -0.22f}, {0.8f, 0.48f, 0.22f}, uv, wood, at);
    m.Box(0, {-0.8f, 0.55f, -0.26f}, {0.8f, 0.9f, -0.2f}, uv, wood, at);
    for (float x : {-0.72f, 0.72f}) m.Box(0, {x - 0.05f, 0, -0.26f}, {x + 0.05f, 0.9f, 0.2f}, uv, metal, at);
  } else if (kind == "bin") {
    m.Prism(0, 0.27f, 0.3f, 0.f, 0.9f, 8, uv, {48, 74, 54, 255}, at);
    m.Prism(0, 0.31f, 0.29f, 0.9f, 0.97f, 8, uv, {36, 52, 40, 255}, at);
  } else if (kind == "cone") {
    m.Box(0, {-0.22f, 0, -0.22f}, {0.22f, 0.04f, 0.22f}, uv, {30, 30, 30, 255}, at);
    m.Prism(0, 0.17f, 0.12f, 0.04f, 0.3f, 8, uv, {240, 100, 20, 255}, at);
    m.Prism(0, 0.12f, 0.09f, 0.3f, 0.42f, 8, uv, {240, 240, 236, 255}, at);
    m.Prism(0, 0.09f, 0.02f, 0.42f, 0.72f, 8, uv, {240, 100, 20, 255}, at);
  } else if (kind == "fountain") {
    const Color32 stone{196, 190, 178, 255};
    m.Prism(0, 3.f, 3.f, 0.f, 0.6f, 16, uv, stone, at);
    m.Prism(0, 2.7f, 2.7f, 0.f, 0.62f, 16, uv, {84, 128, 156, 255}, at);
    m.Prism(0, 0.35f, 0.3f, 0.6f, 1.7f, 8, uv, stone, at);
    m.Prism(0, 0.35f, 1.1f, 1.7f, 2.0f, 12, uv, stone, at);
    m.Prism(0, 0.9f, 0.9f, 1.95f, 2.02f, 12, uv, {84, 128, 156, 255}, at);
  }
}

void AddPropCollision(CollisionBuilder& c, const CityProp& p, const Placement& at, int index) {
  if (p.kind == "lamp") {
    c.Box({-0.15f, 0, -0.15f}, {0.15f, 6.f, 0.15f}, at);
  } else if (p.kind == "tree") {
    c.Box({-0.2f, 0, -0.2f}, {0.2f, 2.6f * TreeScale(index), 0.2f}, at);
  } else if (p.kind == "bench") {
    c.Box({-0.8f, 0, -0.26f}, {0.8f, 0.9f, 0.22f}, at);
  } else if (p.kind == "bin") {
    c.Box({-0.3f, 0, -0.3f}, {0.3f, 0.97f, 0.3f}, at);
  } else if (p.kind == "cone") {
    c.Box({-0.22f, 0, -0.22f}, {0.22f, 0.72f, 0.22f}, at);
  } else if (p.kind == "fountain") {
    c.Box({-3.f, 0, -3.f}, {3.f, 0.6f, 3.f}, at);
    c.Box({-0.4f, 0, -0.4f}, {0.4f, 2.f, 0.4f}, at);
  }
}

}  // namespace

struct CityBuilder::Parts {
  std::shared_ptr<Material> facades, glass;
  std::map<std::string, std::shared_ptr<Mesh>> props;  // by kind

  const std::shared_ptr<Mesh>& Prop(const std::string& kind) {
    std::shared_ptr<Mesh>& mesh = props[kind];
    if (!mesh) {
      MeshBuilder b;
      AddPropMesh(b, kind);
      mesh = b.Build(("City " + kind).c_str());
    }
    return mesh;
  }
};

// ---- the builder ------------------------------------------------------------------------------------

GameObject* CityBuilder::Build(Transform* parent) const {
  Engine& engine = Engine::Current();
  engine.BeginConstruction();
  GameObject* root = GameObject::Create("City", parent);
  root->AddComponent<City>()->data_ = data_;
  BuildGround(root->transform());
  BuildPavements(root->transform());
  auto facades = CityTextures::Facades();
  Parts parts{MakeMaterial("Facades", facades, 0.25f, kBuildingQueue), MakeMaterial("Glass facades", facades, 0.85f, kBuildingQueue), {}};
  for (int i = 0; i < static_cast<int>(data_->blocks.size()); ++i) BuildBlock(i, root->transform(), parts);
  BuildWalls(root->transform());
  BuildSun(root->transform());
  MarkStatic(root->transform());
  engine.EndConstruction();
  return root;
}

// Nothing of the city ever moves: the renderer draws its shadows once.
void CityBuilder::MarkStatic(Transform* t) {
  t->gameObject()->isStatic = true;
  for (int i = 0; i < t->childCount(); ++i) MarkStatic(t->GetChild(i));
}

void CityBuilder::BuildGround(Transform* root) const {
  const CityData& d = *data_;
  MeshBuilder b;
  // The markings and lawns in squares of the city, so the renderer keeps only those in view.
  std::map<std::pair<int, int>, MeshBuilder> squares;
  auto at = [&](const Vector3& p) -> MeshBuilder& {
    const float side = 2.f * kChunk;
    return squares[{static_cast<int>(std::floor(p.x / side)), static_cast<int>(std::floor(p.z / side))}];
  };
  const float tile = CityTextures::kGrainTile;
  Flat(b, d.minX, d.minZ, d.maxX, d.maxZ, 0.f, kAsphalt, tile);
  Flat(b, d.minX - kFar, d.maxZ, d.maxX + kFar, d.maxZ + kFar, 0.f, kOutside, tile);
  Flat(b, d.minX - kFar, d.minZ - kFar, d.maxX + kFar, d.minZ, 0.f, kOutside, tile);
  Flat(b, d.minX - kFar, d.minZ, d.minX, d.maxZ, 0.f, kOutside, tile);
  Flat(b, d.maxX, d.minZ, d.maxX + kFar, d.maxZ, 0.f, kOutside, tile);

  const float half = d.laneWidth, stop = d.stopLine;
  for (const CityJunction& j : d.junctions) {
    const Vector3 centre{j.x, 0, j.z};
    for (int n : j.in) {
      const LaneNode& node = d.lanes.nodes[n];
      const Vector3 offset = Vector3{node.x, 0, node.z} - centre;
      // The arm is the axis the node lies along; the lane side is across it.
      const Vector3 arm = Mathf::Abs(offset.x) > Mathf::Abs(offset.z) ? Vector3{Mathf::Sign(offset.x), 0, 0}
                                                                        : Vector3{0, 0, Mathf::Sign(offset.z)};
      const Vector3 side = (offset - arm * Vector3::Dot(offset, arm)).normalized();
      // Stop line across the lane coming in, zebra crossing across the whole road.
      Strip(at(centre), centre + arm * (stop + 0.2f) + side * 0.1f, centre + arm * (stop + 0.2f) + side * (half - 0.1f),
            0.4f, kMarkingLift);
      for (float across = -half + 0.5f; across < half - 0.2f; across += 1.f)
        Strip(at(centre), centre + arm * 4.f + side * across, centre + arm * (stop - 0.6f) + side * across, 0.5f,
              kMarkingLift);
      // Dashed centre line to the next junction on this arm, drawn once from its west or south end.
      if (arm.x < 0.f || arm.z < 0.f) continue;
      const CityJunction* next = nullptr;
      float best = Mathf::Infinity;
      for (const CityJunction& o : d.junctions) {
        const Vector3 to = Vector3{o.x, 0, o.z} - centre;
        const float along = Vector3::Dot(to, arm);
        if (along > 1.f && (to - arm * along).magnitude() < 0.5f && along < best) best = along, next = &o;
      }
      if (!next) continue;
      for (float s = stop + 1.f; s + 3.f < best - stop - 1.f; s += 8.f)
        Strip(at(centre + arm * s), centre + arm * s, centre + arm * (s + 3.f), 0.15f, kMarkingLift);
    }
  }

  // Lawns of the parks, with a cross of paths to the fountain.
  for (const CityBlock& blk : d.blocks) {
    if (blk.kind != "park") continue;
    const float x0 = blk.x0 + d.pavementWidth, x1 = blk.x1 - d.pavementWidth;
    const float z0 = blk.z0 + d.pavementWidth, z1 = blk.z1 - d.pavementWidth;
    const float cx = (x0 + x1) * 0.5f, cz = (z0 + z1) * 0.5f, path = 1.5f, y = d.kerbHeight + kMarkingLift;
    MeshBuilder& lawn = at({cx, 0, cz});
    Flat(lawn, x0, z0, cx - path, cz - path, y, kLawn, tile);
    Flat(lawn, cx + path, z0, x1, cz - path, y, kLawn, tile);
    Flat(lawn, x0, cz + path, cx - path, z1, y, kLawn, tile);
    Flat(lawn, cx + path, cz + path, x1, z1, y, kLawn, tile);
  }

  const auto material = MakeMaterial("Ground", CityTextures::Grain(), 0.12f, kGroundQueue);
  GameObject* ground = MeshObject("Ground", root, b.Build("City ground"), {material});
  ground->GetComponent<MeshRenderer>()->castShadows = false;
  for (auto& [square, mesh] : squares)
    MeshObject("Markings", ground->transform(), mesh.Build("City markings"), {material})
        ->GetComponent<MeshRenderer>()
        ->castShadows = false;
  auto* box = ground->AddComponent<BoxCollider>();
  box->size = {d.maxX - d.minX + 2.f * kFar, 2.f, d.maxZ - d.minZ + 2.f * kFar};
  box->center = {(d.minX + d.maxX) * 0.5f, -1.f, (d.minZ + d.maxZ) * 0.5f};
}

void CityBuilder::BuildPavements(Transform* root) const {
  const CityData& d = *data_;
  CollisionBuilder c;
  const float tile = CityTextures::kPavingTile, k = d.kerbHeight;
  const auto uv = [&](const Vector3& p) { return Vector2{p.x, p.z} / tile; };
  GameObject* pavements = GameObject::Create("Pavements", root);
  const auto material = MakeMaterial("Paving", CityTextures::Paving(), 0.1f, kPavementQueue);
  for (const CityBlock& blk : d.blocks) {
    // Each block's own mesh, so the renderer keeps only those in view.
    MeshBuilder b;
    const std::vector<Vector3> edge = Outline(blk, 0.f, k), inner = Outline(blk, kKerbBand, k);
    const Vector3 centre{(blk.x0 + blk.x1) * 0.5f, k, (blk.z0 + blk.z1) * 0.5f};
    std::vector<Vector2> innerUV;
    for (const Vector3& p : inner) innerUV.push_back(uv(p));
    b.Polygon(0, inner, Vector3::up, innerUV, blk.kind == "plaza" ? kPlazaPaving : kPavement);
    for (std::size_t i = 0; i < edge.size(); ++i) {
      const std::size_t j = (i + 1) % edge.size();
      if (Vector3::Distance(edge[i], edge[j]) < 1e-4f) continue;
      b.Polygon(0, {edge[i], edge[j], inner[j], inner[i]}, Vector3::up, {uv(edge[i]), uv(edge[j]), uv(inner[j]), uv(inner[i])},
                kKerb);
      const Vector3 lo_i{edge[i].x, 0, edge[i].z}, lo_j{edge[j].x, 0, edge[j].z};
      Vector3 out = Vector3{edge[j].z - edge[i].z, 0, edge[i].x - edge[j].x}.normalized();
      if (Vector3::Dot(out, (edge[i] + edge[j]) * 0.5f - centre) < 0.f) out = -out;
      const float along = Vector3::Distance(lo_i, lo_j) / tile;
      b.Polygon(0, {lo_i, edge[i], edge[j], lo_j}, out, {{0, 0}, {0, k / tile}, {along, k / tile}, {along, 0}}, kKerb);
      c.Triangle(lo_i, edge[i], edge[j]);
      c.Triangle(lo_i, edge[j], lo_j);
      c.Triangle(centre, edge[i], edge[j]);
    }
    MeshObject("Pavement", pavements->transform(), b.Build("City pavements"), {material})
        ->GetComponent<MeshRenderer>()
        ->castShadows = false;
  }
  AddMeshCollider(pavements, c);
}

void CityBuilder::BuildBlock(int block, Transform* root, Parts& parts) const {
  const CityData& d = *data_;
  CollisionBuilder obstacles, solid;
  const bool buildingsEngel = d.IsObstacle("building");
  std::vector<int> buildings;
  for (int i = 0; i < static_cast<int>(d.buildings.size()); ++i)
    if (d.buildings[i].block == block) buildings.push_back(i);
  const CityBlock& blk = d.blocks[block];
  std::vector<int> props;
  for (int i = 0; i < static_cast<int>(d.props.size()); ++i)
    if (d.props[i].block == block) props.push_back(i);
  if (buildings.empty() && props.empty()) return;
  GameObject* go = GameObject::Create("Block " + std::to_string(block), root);

  // The buildings and trees in chunks of about kChunk metres a side (a quarter of a common
  // block, a few lots of an edge strip), so the renderer keeps only the chunks in view.
  const int nx = std::max(1, static_cast<int>(std::ceil((blk.x1 - blk.x0) / kChunk)));
  const int nz = std::max(1, static_cast<int>(std::ceil((blk.z1 - blk.z0) / kChunk)));
  std::map<int, MeshBuilder> chunks;
  std::map<int, std::vector<Bounds>> solids;  // each chunk's buildings, as occluders
  auto cell = [&](float x, float z) {
    const int cx = std::clamp(static_cast<int>((x - blk.x0) / (blk.x1 - blk.x0) * nx), 0, nx - 1);
    const int cz = std::clamp(static_cast<int>((z - blk.z0) / (blk.z1 - blk.z0) * nz), 0, nz - 1);
    return cz * nx + cx;
  };
  auto chunk = [&](float x, float z) -> MeshBuilder& { return chunks.try_emplace(cell(x, z)).first->second; };
  // Glass fronts are few and take a material of their own: in chunks of two by two, so a chunk
  // is one draw and the glass a draw for several.
  auto glassCell = [&](float x, float z) {
    const int at = cell(x, z);
    return -1 - ((at / nx) / 2 * nx + (at % nx) / 2);
  };
  const std::vector<Box> boxes = WeldedBoxes(d, buildings);
  std::vector<Face> faces;
  for (int k = 0; k < static_cast<int>(buildings.size()); ++k) {
    const CityBuilding& b = d.buildings[buildings[k]];
    const bool glass = LookOf(d.facades[b.facade].style, buildings[k]).glass;
    const int at = glass ? glassCell(b.x, b.z) : cell(b.x, b.z);
    AddBuilding(faces, at, buildingsEngel ? obstacles : solid, d, boxes, k, buildings[k]);
    // Its walls and roof close it on every side a camera can see.
    const Box& x = boxes[k];
    solids[at].push_back(Bounds({(x.x0 + x.x1) * 0.5f, (x.y0 + x.y1) * 0.5f, (x.z0 + x.z1) * 0.5f},
                                            {x.x1 - x.x0, x.y1 - x.y0, x.z1 - x.z0}));
  }
  // A cut between window bays or a cornice's corner may fall a hair from another building's
  // corner: one of them, too.
  std::vector<float*> axes[3];
  for (Face& f : faces)
    for (Vector3& p : f.corners) axes[0].push_back(&p.x), axes[1].push_back(&p.y), axes[2].push_back(&p.z);
  for (auto& values : axes) Weld(std::move(values), 1e-3f);
  Sealer sealer;
  for (const Face& f : faces) sealer.Add(f);
  // Walls turned from the sun are in shadow whatever lies between: drawn apart and receiving no
  // shadows, their pixels skip both shadow lookups (a branch on the light would not save them:
  // the software renderer runs both ways of it).
  const Vector3 toSun = -(SunRotation() * Vector3::forward);
  std::map<int, MeshBuilder> shade;
  for (const Face& f : faces)
    sealer.Emit(f, (Vector3::Dot(f.normal, toSun) <= 0.f ? shade : chunks).try_emplace(f.chunk).first->second);
  for (int i : props) {
    const CityProp& p = d.props[i];
    const bool onLawn = blk.kind == "park" && p.kind != "lamp" && p.kind != "bin";
    const Placement at{{p.x, d.kerbHeight + (onLawn ? kMarkingLift : 0.f), p.z}, Quaternion::Euler(0, p.yaw, 0)};
    AddPropCollision(d.IsObstacle(p.kind) ? obstacles : solid, p, at, i);
    if (p.kind == "tree") {
      AddPropMesh(chunk(p.x, p.z), p.kind, at, i);
      continue;
    }
    GameObject* prop = MeshObject(p.kind.c_str(), go->transform(), parts.Prop(p.kind), {parts.facades});
    prop->transform()->SetLocalPosition(at.origin);
    prop->transform()->SetLocalRotation(at.rotation);
    prop->GetComponent<MeshRenderer>()->cullDistance = view_.furnitureDistance;
  }
  for (auto& [at, mesh] : chunks) {
    GameObject* drawn = MeshObject("Buildings", go->transform(), mesh.Build("City buildings"), {at < 0 ? parts.glass : parts.facades});
    if (solids.count(at)) drawn->AddComponent<Occluder>()->boxes = solids[at];
  }
  for (auto& [at, mesh] : shade)
    MeshObject("Buildings in shade", go->transform(), mesh.Build("City buildings in shade"), {at < 0 ? parts.glass : parts.facades})
        ->GetComponent<MeshRenderer>()->receiveShadows = false;

  if (!obstacles.empty()) {
    go->tag = "engel";
    AddMeshCollider(go, obstacles);
  }
  if (!solid.empty()) AddMeshCollider(GameObject::Create("Solid", go->transform()), solid);
}

void CityBuilder::BuildWalls(Transform* root) const {
  const CityData& d = *data_;
  MeshBuilder b;
  GameObject* go = GameObject::Create("Walls", root);
  if (d.IsObstacle("wall")) go->tag = "engel";
  for (const CityWall& w : d.walls) {
    const Vector3 lo{w.x - w.w * 0.5f, 0, w.z - w.d * 0.5f}, hi{w.x + w.w * 0.5f, w.h, w.z + w.d * 0.5f};
    b.Box(0, lo, hi, PlainUV(), kWall);
    auto* box = go->AddComponent<BoxCollider>();
    box->center = (lo + hi) * 0.5f;
    box->size = hi - lo;
  }
  go->AddComponent<MeshFilter>()->mesh = b.Build("City walls");
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(MakeMaterial("Walls", CityTextures::Facades(), 0.1f, kBuildingQueue));
}

void CityBuilder::BuildSun(Transform* root) const {
  GameObject* go = GameObject::Create("Sun", root);
  go->transform()->SetLocalRotation(SunRotation());
  auto* light = go->AddComponent<Light>();
  light->type = LightType::Directional;
  light->color = {1.f, 0.96f, 0.88f};
  light->intensity = 1.05f;
  light->shadows = LightShadows::Soft;
}
