// cargen: the nine car bodies, the ten rims and the tyre, the wraps and the part thumbnails.
//
// A body is lofted from its authored side profile and plan outline: cross-sections along the car
// (flank, shoulder at the window line, greenhouse, roof), the wheel arches cut out of the flanks,
// glass where the greenhouse stands between the pillars, the passenger door cut from the right
// flank, bumpers, grille and lamps. Paint faces get texture coordinates in the shared layout of
// content/cars/uv_layout.json, so every wrap reads on every body.
//
//   cargen CONTENT_FOLDER      reads cars/bodies.json, writes cars/, textures/wraps/, ui/garage/
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "art/sdf_art.h"
#include "garage/car_model_data.h"
#include "platform/core/files.h"
#include "platform/math/math.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"

namespace {

// ---- authored input ---------------------------------------------------------------------------

struct Body {
  std::string name;
  // Lengths are in metres. Each wheel pair sits half the wheelbase from z = 0, so the profile,
  // plan and door must be authored around that origin.
  float wheelbase = 2.5f, track = 1.5f, wheelRadius = 0.32f, wheelWidth = 0.22f, mass = 1200;
  float sill = 0.3f, belt = 1.f;
  // Profile and plan hold (z, value) points, the value being the roof height and the half-width.
  // MakeBody takes the first and last profile points as the car's ends, so the profile must not be
  // empty and its points must run from tail to nose. Pillars and trimTop hold (from, to) ranges of
  // z.
  std::vector<std::vector<float>> profile, plan, pillars, trimTop;
  // Rear z, then front z. MakeBody reads both without checking, so every body needs two values
  // here.
  std::vector<float> door;
  bool roofSign = false;
  template <class V> void Visit(V& v) {
    v("name", name);
    v("wheelbase", wheelbase);
    v("track", track);
    v("wheelRadius", wheelRadius);
    v("wheelWidth", wheelWidth);
    v("mass", mass);
    v("sill", sill);
    v("belt", belt);
    v("profile", profile);
    v("plan", plan);
    v("pillars", pillars);
    v("door", door);
    v("trimTop", trimTop);
    v("roofSign", roofSign);
  }
};
// The order of the list is the car's number: main writes body 0 as car0.json, and the first body
// also models the wrap thumbnails.
struct Bodies {
  std::vector<Body> bodies;
  template <class V> void Visit(V& v) { v("bodies", bodies); }
};

// The layout's areas (layout coordinates: origin top-left, y down).
struct Area {
  // Fractions of the whole layout, from 0 to 1. Canvas multiplies them by the image size to get
  // pixels.
  float x, y, w, h;
};
// Pass these areas by reference or pointer, never as copies, when drawing: Canvas::At knows kRight
// and kTop by their addresses and would not mirror a copy. kUnder is a thin strip in the gap
// between the flanks, which end at 0.32 and start again at 0.36.
constexpr Area kLeft{0.02f, 0.02f, 0.96f, 0.30f}, kRight{0.02f, 0.36f, 0.96f, 0.30f}, kTop{0.02f, 0.70f, 0.62f, 0.28f},
    kFront{0.68f, 0.70f, 0.30f, 0.13f}, kBack{0.68f, 0.85f, 0.30f, 0.13f}, kUnder{0.02f, 0.33f, 0.96f, 0.02f};

// Darkens a metal for faces that should look recessed. Alpha is forced to 1, whatever came in.
Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, 1}; }
// Four decimals, a tenth of a millimetre for lengths, which keeps the written numbers short:
// 0.33334 becomes 0.3333.
float Round(float v) { return std::round(v * 10000.f) / 10000.f; }

// Piecewise linear through (z, value) points, held flat beyond the ends.
float Interp(const std::vector<std::vector<float>>& pts, float z) {
  // No points gives 0; otherwise the points must be sorted by z, since the first one at or beyond
  // z ends the search.
  if (pts.empty()) return 0;
  if (z <= pts.front()[0]) return pts.front()[1];
  for (std::size_t i = 1; i < pts.size(); ++i)
    if (z <= pts[i][0]) {
      // The floor on the divisor only matters for points nearly on top of each other. With (-1,
      // 0.8) and (1, 1.2), z = 0 gives t = 0.5 and a value of 1.0.
      const float t = (z - pts[i - 1][0]) / std::max(pts[i][0] - pts[i - 1][0], 1e-5f);
      return pts[i - 1][1] + (pts[i][1] - pts[i - 1][1]) * t;
    }
  return pts.back()[1];
}
// Both ends count as inside, so a z on the border of two touching ranges is in both. Entries with
// fewer than two numbers are ignored.
bool InRanges(const std::vector<std::vector<float>>& ranges, float z) {
  for (const auto& r : ranges)
    if (r.size() >= 2 && z >= r[0] && z <= r[1]) return true;
  return false;
}

// ---- mesh building ----------------------------------------------------------------------------

// Maps a point of a paint face to the layout, given the face's outward normal.
struct Layout {
  // The extents of the whole body, not of one face. Dividing by them is what makes a wrap stretch
  // to fit a long or a tall car, and it needs each extent to be above zero.
  float zmin, zmax, ymin, ymax, halfWidth;
  Vector2 UV(Vector3 p, Vector3 n) const {
    const float L = zmax - zmin, H = ymax - ymin, W = 2 * halfWidth;
    // 0 at the car's highest point and 1 at the sill; anything lower stays at 1.
    const float fromTop = std::clamp((ymax - p.y) / H, 0.f, 1.f);
    Area a;
    float lx, ly;
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Tested before the dominant axis, so a face leaning well under the car leaves the flank's
    // picture even when it points more sideways: (0.75, -0.66, 0) lands here, not on the right
    // flank. The constant 0.5 keeps it on the strip's middle line.
    if (n.y < -0.6f) {
      a = kUnder, lx = (p.z - zmin) / L, ly = 0.5f;
    } else if (ax >= ay && ax >= az) {
      a = n.x < 0 ? kLeft : kRight;
      // The flanks run opposite ways, as each is seen from outside: the nose is at the left edge
      // of kLeft and at the right edge of kRight. Canvas::At mirrors u to match, so the two must
      // change together.
      lx = n.x < 0 ? (zmax - p.z) / L : (p.z - zmin) / L;
      ly = fromTop;
    } else if (ay >= az) {
      a = kTop, lx = (p.z - zmin) / L, ly = (p.x + halfWidth) / W;
    } else if (n.z > 0) {
      // Seen from the front, the car's right side is on the viewer's left, so x runs backwards
      // here and forwards on the back.
      a = kFront, lx = (halfWidth - p.x) / W, ly = fromTop;
    } else {
      a = kBack, lx = (p.x + halfWidth) / W, ly = fromTop;
    }
    // Keeps a point outside the extents on the area's edge instead of letting it read from the
    // neighbouring area.
    lx = std::clamp(lx, 0.f, 1.f);
    ly = std::clamp(ly, 0.f, 1.f);
    // The layout counts y downwards and texture coordinates count upwards, hence the 1 minus. The
    // nose at its highest on the left flank has lx = 0 and ly = 0, which gives (0.02, 0.98).
    return {a.x + lx * a.w, 1.f - (a.y + ly * a.h)};
  }
};

// Collects flat-shaded faces into one mesh. Set the layout and the origin before adding the first
// face, because both are applied as the vertices are written and not afterwards.
struct Builder {
  MeshData d;
  // Not owned: the Layout must outlive the adding of faces. Without one, each vertex gets (0, 0).
  const Layout* layout = nullptr;  // paint faces get layout coordinates
  Vector3 origin;                  // vertices are written relative to it

  // Fixed at construction so that a mesh has four colour values for each vertex or none at all.
  // Without it the colour arguments are ignored.
  bool coloured = false;           // vertices carry colours

  Builder(std::string name, std::string material, std::string parent = "", bool colours = false) : coloured(colours) {
    d.name = std::move(name);
    d.material = std::move(material);
    d.parent = std::move(parent);
  }

  // A flat polygon fanned from its first corner, turned so it faces along `outward`.
  void Polygon(std::vector<Vector3> p, Vector3 outward, Color colour = Color::white) {
    // The corners must lie in one plane and form a shape that can be fanned from the first of
    // them. Either winding will do, as `outward` decides which side is the front.
    if (p.size() < 3) return;
    Vector3 n = Vector3::Cross(p[1] - p[0], p[2] - p[0]);
    // If the first three corners lie on one line, the later corners are tried in turn, so a quad
    // with two merged corners can still get a normal.
    for (std::size_t i = 3; i < p.size() && n.sqrMagnitude() < 1e-10f; ++i) n = Vector3::Cross(p[1] - p[0], p[i] - p[0]);
    // A face with no area is dropped silently. Sections produce such faces where edges run
    // together, and normalizing a zero vector would give no usable direction.
    if (n.sqrMagnitude() < 1e-12f) return;  // degenerate
    n = n.normalized();
    // Front faces run clockwise as seen, which makes Cross(b - a, c - a) point out.
    if (Vector3::Dot(n, outward) < 0) {
      // The first corner stays in place and the rest turn round: a, b, c, e becomes a, e, c, b.
      // The normal has to flip along with the winding, or the lighting would disagree with the
      // visible side.
      std::reverse(p.begin() + 1, p.end());
      n = -n;
    }
    // Vertices are stored as three floats each, so the size divided by 3 is the index of the next
    // one. Corners are not shared between faces, which gives every face its own normal and crisp
    // edges.
    const int first = static_cast<int>(d.vertices.size() / 3);
    for (const Vector3& q : p) {
      const Vector3 local = q - origin;
      for (float f : {local.x, local.y, local.z}) d.vertices.push_back(Round(f));
      for (float f : {n.x, n.y, n.z}) d.normals.push_back(Round(f));
      // The layout is looked up with the point in car space, not with the local one; otherwise the
      // door's part of a wrap would not line up with the body around it.
      const Vector2 uv = layout ? layout->UV(q, n) : Vector2{0, 0};
      d.uv.push_back(Round(uv.x));
      d.uv.push_back(Round(uv.y));
      if (coloured)
        for (float f : {colour.r, colour.g, colour.b, 1.f}) d.colors.push_back(Round(f));
    }
    // Five corners become the triangles (0, 1, 2), (0, 2, 3) and (0, 3, 4), counted from `first`,
    // all with the winding settled above.
    for (int i = 1; i + 1 < static_cast<int>(p.size()); ++i) d.triangles.insert(d.triangles.end(), {first, first + i, first + i + 1});
  }
  void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 e, Vector3 outward, Color colour = Color::white) {
    Polygon({a, b, c, e}, outward, colour);
  }
  // Six separate faces with outward normals. `lo` must be the smaller corner on each axis, or the
  // normals would point into the box.
  void Box(Vector3 lo, Vector3 hi, Color colour = Color::white) {
    for (int axis = 0; axis < 3; ++axis)
      for (int side = 0; side < 2; ++side) {
        Vector3 normal;
        normal[axis] = side ? 1.f : -1.f;
        // u and w are the two axes across the face. The corners go round it as (lo, lo), (hi, lo),
        // (hi, hi), (lo, hi), so the quad never crosses itself; Polygon then corrects the winding.
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        std::vector<Vector3> quad(4);
        for (int k = 0; k < 4; ++k) {
          quad[k][axis] = side ? hi[axis] : lo[axis];
          quad[k][u] = (k == 1 || k == 2) ? hi[u] : lo[u];
          quad[k][w] = (k >= 2) ? hi[w] : lo[w];
        }
        Polygon(quad, normal, colour);
      }
  }
  // Stores the origin as the mesh's position, which puts the relative vertices back where they
  // were drawn. The result is a copy.
  MeshData Done() {
    d.position = {Round(origin.x), Round(origin.y), Round(origin.z)};
    return d;
  }
};

// ---- bodies -----------------------------------------------------------------------------------

constexpr int kRing = 12;  // points around a cross-section

// `greenhouse` runs from 0, where the section is bonnet or boot, to 1, where a full cabin stands
// above the shoulder.
struct Section {
  float z = 0, bottom = 0, shoulder = 0, top = 0, half = 0, greenhouse = 0;
  std::array<Vector3, kRing> p;  // right side bottom to roof, then left side roof to bottom
};

// Works for any z, not just the stations: MakeBody also samples it halfway between two stations,
// and WrapPicture once for each pixel over the car's length.
Section MakeSection(const Body& b, float z) {
  Section s;
  s.z = z;
  s.top = Interp(b.profile, z);
  s.half = Interp(b.plan, z);
  // Where the car is lower than its belt line, as over a low bonnet, the shoulder drops to 2 cm
  // under the top so that the points keep their order.
  s.shoulder = std::min(b.belt, s.top - 0.02f);
  // Stays 0 until the top is 2 cm above the shoulder and reaches 1 at 27 cm. With the shoulder at
  // 1.0, a top of 1.1 gives 0.08 / 0.25 = 0.32 and a top of 1.4 is clamped to 1.
  s.greenhouse = std::clamp((s.top - s.shoulder - 0.02f) / 0.25f, 0.f, 1.f);
  // The wheel arches: the underside rises round each wheel.
  float bottom = b.sill;
  // Leaves 7 cm between tyre and arch. MakeBody repeats this figure to place its stations, so
  // change both.
  const float arch = b.wheelRadius + 0.07f;
  for (float wz : {-0.5f * b.wheelbase, 0.5f * b.wheelbase}) {
    const float dz = z - wz;
    // A half circle round the wheel's centre, flattened to 95%. For a 0.32 m wheel the arch radius
    // is 0.39, and directly above the axle the underside is at 0.32 + 0.39 * 0.95 = 0.69. Taking
    // the maximum keeps it from dipping below the sill.
    if (std::fabs(dz) < arch) bottom = std::max(bottom, b.wheelRadius + std::sqrt(arch * arch - dz * dz) * 0.95f);
  }
  // Leaves at least 12 cm of flank under the shoulder, even where a tall arch meets a low bonnet.
  s.bottom = std::min(bottom, s.shoulder - 0.12f);
  // The top is 95% of the car's width over bonnet and boot and narrows to 78% at the full cabin,
  // which leans the side windows inwards.
  const float h = s.half, roof = h * (0.95f - 0.17f * s.greenhouse);
  const std::array<Vector2, 6> right = {Vector2{0.93f * h, s.bottom},
                                        Vector2{h, s.bottom + 0.3f * (s.shoulder - s.bottom)},
                                        Vector2{h, s.shoulder - 0.05f},
                                        Vector2{0.97f * h, s.shoulder},
                                        Vector2{roof, s.top - 0.005f - 0.035f * s.greenhouse},
                                        Vector2{0.88f * roof, s.top}};
  // The left side mirrors the right in reverse order, so the ring closes on itself. MakeBody
  // relies on the numbering: the face from point 11 back to 0 is the underside, 5 to 6 is the top,
  // and 3 to 4 and 7 to 8 are the cabin sides.
  for (int i = 0; i < 6; ++i) {
    s.p[i] = {right[i].x, right[i].y, z};
    s.p[kRing - 1 - i] = {-right[i].x, right[i].y, z};
  }
  return s;
}

// Sections are cut along the car, neighbouring ones are joined by strips of twelve quads, and each
// quad goes to the mesh its place calls for. The separate parts are added afterwards.
CarModelData MakeBody(const Body& b) {
  CarModelData m;
  m.name = b.name;
  const float zmin = b.profile.front()[0], zmax = b.profile.back()[0];
  float ymax = 0, half = 0;
  for (const auto& p : b.profile) ymax = std::max(ymax, p[1]);
  for (const auto& p : b.plan) half = std::max(half, p[1]);
  // Measured on the lofted body alone. The bumpers added later stick out 6 cm beyond it at each
  // end.
  m.length = zmax - zmin;
  m.width = 2 * half;
  m.height = ymax;
  m.sill = b.sill;
  m.centerZ = 0.5f * (zmin + zmax);
  m.wheelbase = b.wheelbase;
  m.track = b.track;
  m.wheelRadius = b.wheelRadius;
  m.wheelWidth = b.wheelWidth;
  m.mass = b.mass;
  const Layout layout{zmin, zmax, b.sill, ymax, half};

  // Stations: an even spacing plus every edge the faces must meet exactly.
  std::vector<float> zs;
  for (float z = zmin; z < zmax; z += 0.1f) zs.push_back(z);
  zs.push_back(zmax);
  // The ends are left out here because they are already in the list.
  auto add = [&](float z) {
    if (z > zmin && z < zmax) zs.push_back(z);
  };
  for (const auto& p : b.profile) add(p[0]);
  for (const auto& r : b.pillars)
    for (float z : r) add(z);
  for (const auto& r : b.trimTop)
    for (float z : r) add(z);
  for (float z : b.door) add(z);
  const float arch = b.wheelRadius + 0.07f;
  // Thirteen stations over each arch, from edge to edge, so that its curve comes out round; the 10
  // cm spacing alone would cut it into coarse steps.
  for (float wz : {-0.5f * b.wheelbase, 0.5f * b.wheelbase})
    for (int k = -6; k <= 6; ++k) add(wz + arch * k / 6.f);
  std::sort(zs.begin(), zs.end());
  // Stations less than 2 cm apart would make slivers. Of such a group the rearmost survives, so
  // the list has to be sorted first.
  zs.erase(std::unique(zs.begin(), zs.end(), [](float a, float c) { return std::fabs(a - c) < 0.02f; }), zs.end());
  // The merge may have dropped zmax in favour of a station just behind it. Moving the last station
  // to zmax keeps the nose at its authored place.
  zs.back() = zmax;
  std::vector<Section> secs;
  for (float z : zs) secs.push_back(MakeSection(b, z));

  const float doorRear = b.door[0], doorFront = b.door[1];
  const Section doorAt = MakeSection(b, doorFront);
  // The point the door turns about: its front edge, at sill height and 5 mm outside the flank.
  const Vector3 hinge{doorAt.half + 0.005f, b.sill, doorFront};

  Builder body("Body", "paint"), glass("Glass", "glass"), trim("Trim", "trim", "", true);
  Builder door("PassengerDoor", "paint", "PassengerDoorHinge"), doorGlass("PassengerDoorGlass", "glass", "PassengerDoorHinge");
  // Only these two meshes carry paint, so only they need places in the layout. The door shares the
  // body's layout, which lets a wrap run across the gap between them.
  body.layout = door.layout = &layout;
  // The door and its glass are built around the hinge, so turning the hinge object swings them
  // both.
  door.origin = doorGlass.origin = hinge;
  const Color kUnderside{0.06f, 0.06f, 0.07f, 1}, kBumper{0.16f, 0.16f, 0.18f, 1}, kGrille{0.05f, 0.05f, 0.06f, 1};

  for (std::size_t i = 0; i + 1 < secs.size(); ++i) {
    const Section &s0 = secs[i], &s1 = secs[i + 1];
    const float zm = 0.5f * (s0.z + s1.z);
    // The strip is judged at its middle. At its edges, a station on the border of a pillar or of
    // the door would belong to both sides.
    const Section mid = MakeSection(b, zm);
    // Metres of rise or fall per metre along the car; it tells windscreen and rear window from the
    // nearly level roof.
    const float slope = std::fabs(s1.top - s0.top) / std::max(s1.z - s0.z, 1e-4f);
    const bool house = mid.greenhouse > 0.5f;
    const bool inDoor = zm > doorRear && zm < doorFront;
    for (int k = 0; k < kRing; ++k) {
      const int k1 = (k + 1) % kRing;
      const Vector3 a = s0.p[k], c = s0.p[k1], d = s1.p[k1], e = s1.p[k];
      const Vector3 centre = (a + c + d + e) * 0.25f;
      const Vector3 axis{0, 0.5f * (mid.bottom + mid.top), zm};
      // Points from the middle of the section to the face. Only its rough direction matters, since
      // Polygon uses it to pick the visible side and works out the true normal itself.
      const Vector3 out = centre - axis;
      const bool left = centre.x < 0;
      Builder* to = &body;
      Color colour = Color::white;
      if (k == kRing - 1) {
        to = &trim, colour = kUnderside;
      } else if (k == 3 || k == 7) {  // greenhouse sides
        if (house && !InRanges(b.pillars, zm)) to = &glass;
        // On the right side, what would be window goes to the door's glass and what would be
        // pillar goes to the painted door.
        if (k == 3 && inDoor) to = to == &glass ? &doorGlass : &door;
      } else if (k == 5) {  // along the top
        // A top rising 5 cm over a 10 cm strip has a slope of 0.5 and becomes glass. This needs
        // the cabin as well, so that a steep bonnet stays painted.
        if (house && slope > 0.3f) to = &glass;
        else if (InRanges(b.trimTop, zm)) to = &trim, colour = kUnderside;
      } else if (!left && inDoor && k <= 2) {
        // The three right-hand faces from the bottom up to the shoulder. Faces 4 and 6, the edges
        // of the roof, match no case and stay on the body.
        to = &door;
      }
      to->Quad(a, c, d, e, out, colour);
    }
  }
  // End caps: the first and last sections, fanned from their middle.
  for (const Section* s : {&secs.front(), &secs.back()}) {
    // The ring already runs round the outline, so it can be handed over as one polygon. The first
    // section faces backwards and the last one forwards.
    std::vector<Vector3> ring(s->p.begin(), s->p.end());
    const Vector3 out{0, 0, s == &secs.front() ? -1.f : 1.f};
    body.Polygon(ring, out);
  }
  // Inside the door opening, seen when the door swings out.
  trim.Quad({doorAt.half * 0.8f, doorAt.bottom + 0.04f, doorRear}, {doorAt.half * 0.8f, doorAt.shoulder, doorRear},
            {doorAt.half * 0.8f, doorAt.shoulder, doorFront}, {doorAt.half * 0.8f, doorAt.bottom + 0.04f, doorFront},
            {1, 0, 0}, kUnderside);
  // The door's inner face, so an open door is not hollow.
  {
    const Section dm = MakeSection(b, 0.5f * (doorRear + doorFront));
    // Set 4 cm in from the flank at the door's middle, and 1 cm short of the door at both ends.
    // Its normal points to -x, so the layout gives it the left flank's picture.
    const float x = dm.half - 0.04f;
    door.Quad({x, dm.bottom + 0.02f, doorRear + 0.01f}, {x, dm.shoulder, doorRear + 0.01f}, {x, dm.shoulder, doorFront - 0.01f},
              {x, dm.bottom + 0.02f, doorFront - 0.01f}, {-1, 0, 0});
  }

  // Bumpers, grille, lamps.
  const Section &tail = secs.front(), &nose = secs.back();
  const float bumperTop = b.sill + 0.17f;
  // Each bumper starts 10 cm inside the body and ends 6 cm outside, so no gap shows where the two
  // meet.
  trim.Box({-nose.half * 0.98f, b.sill - 0.02f, nose.z - 0.1f}, {nose.half * 0.98f, bumperTop, nose.z + 0.06f}, kBumper);
  trim.Box({-tail.half * 0.98f, b.sill - 0.02f, tail.z - 0.06f}, {tail.half * 0.98f, bumperTop, tail.z + 0.1f}, kBumper);
  const float grilleTop = std::min(nose.shoulder - 0.04f, bumperTop + 0.16f);
  // The grille reaches 16 cm above the bumper at most and stays 4 cm under the shoulder. If that
  // leaves 5 cm or less, there is none: with the bumper top at 0.47, a shoulder at 0.7 gives a
  // grille up to 0.63, and one at 0.55 gives nothing.
  if (grilleTop > bumperTop + 0.05f)
    trim.Box({-nose.half * 0.42f, bumperTop + 0.01f, nose.z - 0.02f}, {nose.half * 0.42f, grilleTop, nose.z + 0.015f}, kGrille);
  if (b.roofSign) {
    // The roof's height near the middle of the sign; the box starts 1 cm below it so that it does
    // not float.
    const float top = Interp(b.profile, -0.3f);
    trim.Box({-0.28f, top - 0.01f, -0.42f}, {0.28f, top + 0.16f, -0.2f}, Color{0.98f, 0.82f, 0.1f, 1});
  }
  std::vector<MeshData> lamps;
  // Every lamp is its own mesh centred on its own origin, so it can be addressed separately by
  // name.
  auto lamp = [&](const char* name, const char* material, Vector3 centre, Vector3 size) {
    Builder l(name, material, "Lamps");
    l.origin = centre;
    l.Box(centre - size * 0.5f, centre + size * 0.5f);
    lamps.push_back(l.Done());
  };
  // std::clamp needs its lower bound not to exceed the upper one. The nose must therefore reach at
  // least 12 cm above the bumper top, and for the line below the tail must reach 15 cm above it.
  const float headY = std::clamp(nose.shoulder - 0.1f, bumperTop + 0.06f, nose.top - 0.06f);
  const float tailY = std::clamp(tail.shoulder - 0.12f, bumperTop + 0.08f, tail.top - 0.07f);
  for (int side : {-1, 1}) {
    const char* s = side < 0 ? "L" : "R";
    lamp((std::string("HeadLamp") + s).c_str(), "headlight", {side * nose.half * 0.68f, headY, nose.z + 0.01f}, {0.32f, 0.11f, 0.05f});
    lamp((std::string("BrakeLamp") + s).c_str(), "brakelight", {side * tail.half * 0.74f, tailY, tail.z - 0.01f}, {0.26f, 0.13f, 0.05f});
    lamp((std::string("ReverseLamp") + s).c_str(), "reverselight", {side * tail.half * 0.45f, tailY, tail.z - 0.01f}, {0.12f, 0.08f, 0.04f});
  }

  // Five numbers: the hinge's x, y and z, the z of the door's rear edge, and the shoulder height
  // at the door's front.
  m.door = {Round(hinge.x), Round(hinge.y), Round(hinge.z), Round(doorRear), Round(doorAt.shoulder)};
  m.meshes = {body.Done(), glass.Done(), trim.Done()};
  // The hinge comes before the door: an empty object at the door's front edge.
  MeshData hingeObject;
  hingeObject.name = "PassengerDoorHinge";
  hingeObject.position = {Round(hinge.x), Round(hinge.y), Round(hinge.z)};
  m.meshes.push_back(hingeObject);
  // Door vertices are relative to the hinge, which is the door's parent.
  for (Builder* part : {&door, &doorGlass}) {
    MeshData d = part->Done();
    // Done() has put the hinge's place here, but the parent already stands there. Left as it was,
    // the offset would count twice and the door would hang well outside the car.
    d.position = {0, 0, 0};
    m.meshes.push_back(d);
  }
  MeshData lampsObject;
  lampsObject.name = "Lamps";
  lampsObject.position = {0, 0, 0};
  // Added before the lamps that name it as their parent. It sits at zero, so the lamps keep the
  // car-space positions from their builders.
  m.meshes.push_back(lampsObject);
  for (MeshData& l : lamps) {
    m.meshes.push_back(l);
  }
  return m;
}

// ---- tyre and rims ----------------------------------------------------------------------------

constexpr float kTyreRadius = 0.34f, kTyreWidth = 0.24f, kRimRadius = 0.235f;

// The axle runs along x. Each of the 28 segments has five quads: the tread, then a shoulder and a
// sidewall on both sides.
MeshData MakeTyre() {
  Builder t("Tyre", "tyre", "", true);
  constexpr int kSides = 28;
  const float hw = kTyreWidth * 0.5f;
  const Color kRubber{0.07f, 0.07f, 0.075f, 1}, kWall{0.11f, 0.11f, 0.12f, 1};
  for (int i = 0; i < kSides; ++i) {
    const float a0 = 2 * art::kPi * i / kSides, a1 = 2 * art::kPi * (i + 1) / kSides;
    // Angle 0 points along +z and a quarter turn points up, the same convention as in MakeRim.
    auto at = [](float a, float r, float x) { return Vector3{x, std::sin(a) * r, std::cos(a) * r}; };
    const Vector3 out{0, std::sin(0.5f * (a0 + a1)), std::cos(0.5f * (a0 + a1))};
    t.Quad(at(a0, kTyreRadius, -hw * 0.9f), at(a0, kTyreRadius, hw * 0.9f), at(a1, kTyreRadius, hw * 0.9f),
           at(a1, kTyreRadius, -hw * 0.9f), out, kRubber);
    for (int side : {-1, 1}) {
      // Rounded shoulder, then the sidewall down to the rim.
      t.Quad(at(a0, kTyreRadius, side * hw * 0.9f), at(a0, kTyreRadius * 0.94f, side * hw), at(a1, kTyreRadius * 0.94f, side * hw),
             at(a1, kTyreRadius, side * hw * 0.9f), out + Vector3{side * 1.f, 0, 0}, kRubber);
      t.Quad(at(a0, kTyreRadius * 0.94f, side * hw), at(a0, kRimRadius, side * hw * 0.96f), at(a1, kRimRadius, side * hw * 0.96f),
             at(a1, kTyreRadius * 0.94f, side * hw), {side * 1.f, 0, 0}, kWall);
    }
  }
  return t.Done();
}

// One row of the table below. With `spokes` at 0 only the metal and the holes are used; otherwise
// `holes` is ignored.
struct RimDesign {
  const char* name;
  Color metal;
  int spokes;         // 0: a dish
  float innerWidth;   // spoke width at the hub and at the rim, metres
  float outerWidth;
  float twist;        // degrees the spoke turns from hub to rim
  bool split;         // twin spokes
  int holes;          // holes in a dish
  bool cross;         // a second set of spokes twisted the other way (a mesh)
};

// A rim's place in this table is its number in the mesh name and in the picture's file name, so
// reordering the rows renumbers the rims.
const RimDesign kRims[] = {
    {"steel", {0.62f, 0.63f, 0.65f, 1}, 0, 0, 0, 0, false, 10, false},
    {"five spoke", {0.82f, 0.83f, 0.86f, 1}, 5, 0.075f, 0.05f, 0, false, 0, false},
    {"multi spoke", {0.88f, 0.88f, 0.9f, 1}, 14, 0.016f, 0.018f, 0, false, 0, false},
    {"three blade", {0.32f, 0.33f, 0.36f, 1}, 3, 0.1f, 0.06f, 28, false, 0, false},
    {"white dish", {0.95f, 0.95f, 0.95f, 1}, 0, 0, 0, 0, false, 6, false},
    {"gold mesh", {0.86f, 0.66f, 0.22f, 1}, 8, 0.014f, 0.014f, 22, false, 0, true},
    {"black six", {0.09f, 0.09f, 0.1f, 1}, 6, 0.07f, 0.06f, 0, false, 0, false},
    {"turbine", {0.96f, 0.97f, 1.f, 1}, 11, 0.03f, 0.028f, 42, false, 0, false},
    {"split five", {0.78f, 0.79f, 0.82f, 1}, 5, 0.028f, 0.022f, 0, true, 0, false},
    {"red star", {0.8f, 0.1f, 0.1f, 1}, 7, 0.05f, 0.02f, 0, false, 0, false},
};

MeshData MakeRim(int index) {
  const RimDesign& r = kRims[index];
  Builder m("Rim" + std::to_string(index), "rim", "", true);
  constexpr int kSides = 28;
  const Color kBarrel{0.12f, 0.12f, 0.13f, 1}, kHole{0.05f, 0.05f, 0.05f, 1};
  // Depths along the axle, larger being further out. The face at 0.115 lies level with the inner
  // edge of the tyre's sidewall, 0.12 * 0.96 = 0.1152.
  const float xBack = 0.05f, xFace = 0.115f, xHub = 0.128f;
  auto at = [](float a, float radius, float x) { return Vector3{x, std::sin(a) * radius, std::cos(a) * radius}; };
  // A flat ring facing outwards. With an inner radius of 0 it is made of triangles meeting at the
  // centre, as quads would have two corners in one point there.
  auto disc = [&](float x, float r0, float r1, Color c, float a0 = 0, float a1 = 2 * art::kPi, int sides = 28) {
    for (int i = 0; i < sides; ++i) {
      const float t0 = a0 + (a1 - a0) * i / sides, t1 = a0 + (a1 - a0) * (i + 1) / sides;
      if (r0 <= 0.f) m.Polygon({at(t0, r1, x), at(t1, r1, x), Vector3{x, 0, 0}}, {1, 0, 0}, c);
      else m.Quad(at(t0, r0, x), at(t0, r1, x), at(t1, r1, x), at(t1, r0, x), {1, 0, 0}, c);
    }
  };
  disc(xBack, 0, kRimRadius, kBarrel);                             // the dark barrel behind
  disc(xFace, kRimRadius * 0.9f, kRimRadius, r.metal);             // the lip
  for (int i = 0; i < kSides; ++i) {                               // the lip's inner wall
    const float t0 = 2 * art::kPi * i / kSides, t1 = 2 * art::kPi * (i + 1) / kSides;
    // The wall faces the axle, so its outward direction is the negated radius at the segment's
    // middle.
    m.Quad(at(t0, kRimRadius * 0.9f, xBack), at(t0, kRimRadius * 0.9f, xFace), at(t1, kRimRadius * 0.9f, xFace),
           at(t1, kRimRadius * 0.9f, xBack), -at(0.5f * (t0 + t1), 1, 0), Shade(r.metal, 0.7f));
  }
  if (r.spokes == 0) {
    // A dish with a ring of holes.
    const float x = xFace - 0.006f;
    disc(x, 0.05f, kRimRadius * 0.9f, r.metal);
    for (int h = 0; h < r.holes; ++h) {
      const float a = 2 * art::kPi * h / r.holes;
      // More than eight holes are drawn smaller and further out so they do not touch: 2.2 cm at
      // 70% of the rim radius, against 3.4 cm at 60%.
      const float rr = r.holes > 8 ? 0.022f : 0.034f, cr = kRimRadius * (r.holes > 8 ? 0.7f : 0.6f);
      std::vector<Vector3> hole;
      for (int k = 0; k < 12; ++k) {
        const float t = 2 * art::kPi * k / 12;
        // The holes are not cut through: each is a dark twelve-sided disc lying 2 mm in front of
        // the dish.
        hole.push_back(Vector3{x + 0.002f, std::sin(a) * cr + std::sin(t) * rr, std::cos(a) * cr + std::cos(t) * rr});
      }
      m.Polygon(hole, {1, 0, 0}, kHole);
    }
  } else {
    for (int set = 0; set < (r.cross ? 2 : 1); ++set)
      for (int s = 0; s < r.spokes; ++s)
        for (int twin = 0; twin < (r.split ? 2 : 1); ++twin) {
          // The second set of a mesh starts half a gap further round. With eight spokes the gap is
          // 45 degrees, so the set is shifted by 22.5 and then twisted the other way to cross the
          // first.
          float a = 2 * art::kPi * (s + 0.5f * set) / r.spokes;
          // Twin spokes stand 0.085 radians, nearly 5 degrees, to either side of where the single
          // one would be.
          if (r.split) a += (twin ? 1 : -1) * 0.085f;
          const float tw = (set ? -1 : 1) * r.twist * art::kPi / 180.f;
          // The ends are hidden: the spoke starts at 5 cm, under the 5.5 cm centre cap, and stops
          // at 92% of the radius, beyond the lip's inner edge at 90%.
          const float r0 = 0.05f, r1 = kRimRadius * 0.92f;
          const Vector3 c0 = at(a, r0, xFace + 0.004f), c1 = at(a + tw, r1, xFace);
          // The direction along the circle at this angle, scaled to half the spoke's width. The
          // outer end has its own, since the twist moves it to another angle.
          const Vector3 t0 = Vector3{0, std::cos(a), -std::sin(a)} * (0.5f * r.innerWidth);
          const Vector3 t1 = Vector3{0, std::cos(a + tw), -std::sin(a + tw)} * (0.5f * r.outerWidth);
          m.Quad(c0 - t0, c0 + t0, c1 + t1, c1 - t1, {1, 0, 0}, r.metal);
          // The spoke's sides, down to the barrel, give it depth.
          for (int side : {-1, 1}) {
            const Vector3 o0 = t0 * static_cast<float>(side), o1 = t1 * static_cast<float>(side);
            const Vector3 back{xBack + 0.01f - xFace, 0, 0};
            m.Quad(c0 + o0, c1 + o1, c1 + o1 + back, c0 + o0 + back, o0.normalized(), Shade(r.metal, 0.75f));
          }
        }
  }
  disc(xHub, 0, 0.055f, Shade(r.metal, 0.9f), 0, 2 * art::kPi, 14);  // the centre cap
  for (int n = 0; n < 5; ++n) {                                  // wheel nuts
    const float a = 2 * art::kPi * n / 5;
    const Vector3 c = at(a, 0.038f, xHub + 0.004f);
    m.Polygon({c + Vector3{0, 0.008f, 0.008f}, c + Vector3{0, 0.008f, -0.008f}, c + Vector3{0, -0.008f, -0.008f},
               c + Vector3{0, -0.008f, 0.008f}},
              {1, 0, 0}, Color{0.25f, 0.25f, 0.27f, 1});
  }
  return m.Done();
}

// ---- pictures ---------------------------------------------------------------------------------

bool WritePng(const std::string& path, int w, int h, const std::vector<Color>& px) {
  // Expects straight alpha with the top row first, as RimPicture and WrapPicture return it, and
  // turns the rows round for the texture.
  Texture2D t(w, h, TextureFormat::RGBA32);
  std::vector<Color32> out(px.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(h - 1 - y) * w + x] = px[static_cast<size_t>(y) * w + x];
  t.SetPixels32(out);
  const auto png = t.EncodeToPNG();
  if (!Files::WriteAtomic(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s %dx%d\n", path.c_str(), w, h);
  return true;
}

// A rim seen from outside: its triangles flattened onto the wheel's plane, far ones first,
// shaded by how much they face the viewer, four samples per pixel.
std::vector<Color> RimPicture(const MeshData& rim, int size) {
  // Two samples each way. The picture is drawn at twice the size and averaged down at the end.
  constexpr int kSamples = 2;
  const int n = size * kSamples;
  std::vector<Color> hi(static_cast<size_t>(n) * n, Color{0, 0, 0, 0});
  struct Tri {
    std::array<Vector3, 3> p;
    Color c;
    float depth;
  };
  std::vector<Tri> tris;
  for (std::size_t t = 0; t + 2 < rim.triangles.size(); t += 3) {
    Tri tri;
    Color c{0, 0, 0, 0};
    float depth = 0;
    for (int k = 0; k < 3; ++k) {
      const int v = rim.triangles[t + k];
      tri.p[k] = {rim.vertices[v * 3], rim.vertices[v * 3 + 1], rim.vertices[v * 3 + 2]};
      // A face turned fully outwards gets 0.45 + 0.55 = 1, and one seen edge-on or from behind
      // keeps 0.45.
      const float shade = 0.45f + 0.55f * std::max(rim.normals[v * 3], 0.f);
      const Color vc = rim.colors.empty() ? Color::white : Color{rim.colors[v * 4], rim.colors[v * 4 + 1], rim.colors[v * 4 + 2], 1};
      c = c + Color{vc.r * shade, vc.g * shade, vc.b * shade, 1} * (1.f / 3);
      depth += tri.p[k].x / 3;
    }
    tri.c = c;
    tri.depth = depth;
    tris.push_back(tri);
  }
  // Later triangles paint over earlier ones, so those furthest in go first: barrel, then spokes,
  // then cap and nuts. The stable sort leaves triangles of equal depth in mesh order, which makes
  // the picture the same on every run.
  std::stable_sort(tris.begin(), tris.end(), [](const Tri& a, const Tri& b) { return a.depth < b.depth; });
  // Sized for the tyre plus 2%, not for the rim, so the rim fills about 68% of the picture with a
  // clear border around it.
  const float scale = n / (2.f * kTyreRadius * 1.02f);
  auto toPx = [&](Vector3 p) { return Vector2{n * 0.5f + p.z * scale, n * 0.5f - p.y * scale}; };
  for (const Tri& t : tris) {
    const Vector2 a = toPx(t.p[0]), b = toPx(t.p[1]), c = toPx(t.p[2]);
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // Faces running straight back, such as the lip's inner wall and the spokes' sides, collapse to
    // a line here and would divide by zero below.
    if (std::fabs(area) < 1e-6f) continue;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const Vector2 p{x + 0.5f, y + 0.5f};
        // The weights of corners a and b at the sample; c has what remains. Dividing by the signed
        // area makes them positive inside for either winding.
        const float w0 = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / area;
        const float w1 = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / area;
        if (w0 < 0 || w1 < 0 || w0 + w1 > 1) continue;
        hi[static_cast<size_t>(y) * n + x] = t.c;
      }
  }
  std::vector<Color> out(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Color sum{0, 0, 0, 0};
      for (int j = 0; j < kSamples; ++j)
        for (int i = 0; i < kSamples; ++i) {
          const Color c = hi[static_cast<size_t>(y * kSamples + j) * n + x * kSamples + i];
          // Colours are weighted by alpha before averaging and divided by it afterwards, so empty
          // samples do not darken the edge. Two white samples and two empty ones give white at
          // alpha 0.5, not grey.
          sum = sum + Color{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
        }
      sum = sum * (1.f / (kSamples * kSamples));
      out[static_cast<size_t>(y) * size + x] = sum.a > 0 ? Color{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a} : sum;
    }
  return out;
}

// ---- wraps ------------------------------------------------------------------------------------

constexpr int kWrapSize = 512;

// Points of an area in pixels, from the area's own coordinates: u from the car's nose (sides and
// top) or from its left (front and back), v from the top (sides, ends) or from the car's left (top).
struct Canvas {
  // The image is borrowed and must outlive the canvas.
  art::Image& img;
  float S = kWrapSize;
  art::P At(const Area& a, float u, float v) const {
    float lx = u;
    // Compares addresses, so it needs the constants themselves. At u = 0 the left flank gives x =
    // 0.02 * 512 = 10.24 and the right one 0.98 * 512 = 501.76, the nose in both cases.
    if (&a == &kRight || &a == &kTop) lx = 1 - u;  // the nose is at the right edge there
    return {(a.x + lx * a.w) * S, (a.y + v * a.h) * S};
  }
  float H(const Area& a) const { return a.h * S; }
  float W(const Area& a) const { return a.w * S; }
  art::Sdf Rect(const Area& a, float u0, float v0, float u1, float v1) const {
    const art::P p = At(a, u0, v0), q = At(a, u1, v1);
    // On the mirrored areas the first corner ends up to the right of the second, so the half-size
    // has to be taken without its sign.
    return art::Box({0.5f * (p.x + q.x), 0.5f * (p.y + q.y)}, {0.5f * std::fabs(q.x - p.x), 0.5f * std::fabs(q.y - p.y)}, 0.f);
  }
  art::Sdf Poly(const Area& a, const std::vector<art::P>& uv) const {
    std::vector<art::P> px;
    // Mirroring reverses the order of the corners. That does no harm, because art::Polygon finds
    // the inside by counting edge crossings and gets the same answer for either winding.
    for (const art::P& q : uv) px.push_back(At(a, q.x, q.y));
    return art::Polygon(px);
  }
};

const Area* const kFlanks[] = {&kLeft, &kRight};
const Area* const kEnds[] = {&kFront, &kBack};
const Area* const kAll[] = {&kLeft, &kRight, &kTop, &kFront, &kBack};

void Stripes(Canvas& c) {
  const Color white{0.97f, 0.97f, 0.97f, 1};
  // The two bands mirror each other about the middle (1 - 0.45 = 0.55), so they meet the stripes
  // on both ends even though front and back run opposite ways across the car.
  for (auto [v0, v1] : {std::pair{0.34f, 0.45f}, std::pair{0.55f, 0.66f}}) {
    c.img.Fill(c.Rect(kTop, 0, v0, 1, v1), white);
    for (const Area* a : kEnds) c.img.Fill(c.Rect(*a, v0, 0, v1, 1), white);
  }
  for (const Area* a : kFlanks) c.img.Fill(c.Rect(*a, 0, 0.62f, 1, 0.69f), white);
}

void Flames(Canvas& c) {
  const Color red{0.85f, 0.12f, 0.05f, 1}, orange{1.f, 0.5f, 0.05f, 1}, yellow{1.f, 0.88f, 0.2f, 1};
  auto tongues = [&](const Area& a, float vc, float spread, float reach, int count) {
    std::vector<art::Sdf> outer, inner;
    for (int k = 0; k < count; ++k) {
      // Spreads the tongues evenly around vc. On the flanks, five tongues over 0.5 around 0.6 lie
      // at 0.4, 0.5, 0.6, 0.7 and 0.8.
      const float v = vc + spread * (k - 0.5f * (count - 1)) / count;
      // An uneven but repeatable pattern of lengths: for k = 0 to 4 the factors are 0.7, 0.85, 1,
      // 0.7 and 0.85.
      const float len = reach * (0.7f + 0.3f * ((k * 7) % 3) / 2.f);
      const float w = spread / count;
      outer.push_back(c.Poly(a, {{0, v - w * 1.3f}, {len * 0.45f, v - w * 0.9f}, {len * 0.8f, v - w * 1.4f}, {len, v - w * 0.2f},
                                 {len * 0.7f, v + w * 0.2f}, {len * 0.4f, v + w * 0.9f}, {0, v + w * 1.3f}}));
      inner.push_back(c.Poly(a, {{0, v - w * 0.7f}, {len * 0.3f, v - w * 0.5f}, {len * 0.55f, v - w * 0.8f},
                                 {len * 0.62f, v}, {len * 0.3f, v + w * 0.5f}, {0, v + w * 0.7f}}));
    }
    // Painted from the back forwards: the outline grown by 2 pixels, the flame over it, then the
    // yellow core. Another order would bury the smaller shapes.
    c.img.Fill(art::Grow(art::Union(outer), 2.f), red);
    const art::P nose = c.At(a, 0, vc), tip = c.At(a, reach, vc);
    c.img.Fill(art::Union(outer), [=](art::P p) {
      // Where the nose is at the right edge both differences are negative, so t still runs from 0
      // at the nose to 1 at the tip.
      const float t = std::clamp((p.x - nose.x) / (tip.x - nose.x), 0.f, 1.f);
      return Color::Lerp(yellow, orange, t);
    });
    c.img.Fill(art::Union(inner), yellow);
  };
  for (const Area* a : kFlanks) tongues(*a, 0.6f, 0.5f, 0.55f, 5);
  tongues(kTop, 0.5f, 0.8f, 0.32f, 4);
  for (const Area* a : kEnds) c.img.Fill(c.Rect(*a, 0, 0.55f, 1, 1), orange);
}

void Checks(Canvas& c) {
  const Color black{0.05f, 0.05f, 0.05f, 1}, white{0.97f, 0.97f, 0.97f, 1};
  auto board = [&](const Area& a, float u0, float v0, float u1, float v1, int rows, float cellPx, bool alongU) {
    const float spanPx = (alongU ? (u1 - u0) * c.W(a) : (v1 - v0) * c.H(a));
    // Rounds down to whole cells and stretches them to fill the span. A flank is 491.5 pixels
    // long, so cells of 18 give 27 columns of about 18.2. At least one column is always drawn.
    const int cols = std::max(1, static_cast<int>(spanPx / cellPx));
    for (int i = 0; i < cols; ++i)
      for (int j = 0; j < rows; ++j) {
        const float a0 = static_cast<float>(i) / cols, a1 = static_cast<float>(i + 1) / cols;
        const float b0 = static_cast<float>(j) / rows, b1 = static_cast<float>(j + 1) / rows;
        const Color col = (i + j) % 2 ? black : white;
        // i counts along the board's length and j across it, so the two branches differ only in
        // which of them follows u.
        if (alongU) c.img.Fill(c.Rect(a, u0 + (u1 - u0) * a0, v0 + (v1 - v0) * b0, u0 + (u1 - u0) * a1, v0 + (v1 - v0) * b1), col);
        else c.img.Fill(c.Rect(a, u0 + (u1 - u0) * b0, v0 + (v1 - v0) * a0, u0 + (u1 - u0) * b1, v0 + (v1 - v0) * a1), col);
      }
  };
  for (const Area* a : kFlanks) board(*a, 0, 0.6f, 1, 0.84f, 2, 18, true);
  board(kTop, 0, 0.4f, 1, 0.6f, 3, 14, true);
  for (const Area* a : kEnds) board(*a, 0.4f, 0, 0.6f, 1, 3, 12, false);
}

// The same numbers every run.
struct Lcg {
  unsigned s;
  float Next() {
    // Relies on unsigned arithmetic wrapping round. The lowest eight bits are skipped because they
    // repeat soonest in this kind of generator. Results run from 0 to 1, both included.
    s = s * 1664525u + 1013904223u;
    return static_cast<float>((s >> 8) & 0xFFFF) / 65535.f;
  }
};

void Camo(Canvas& c) {
  const Color tones[] = {{0.33f, 0.38f, 0.22f, 1}, {0.45f, 0.4f, 0.26f, 1}, {0.2f, 0.24f, 0.15f, 1}, {0.12f, 0.12f, 0.1f, 1}};
  Lcg rng{12};
  for (const Area* a : kAll) {
    c.img.Fill(c.Rect(*a, 0, 0, 1, 1), tones[0]);
    // One blob for every 500 square pixels, so all areas look equally busy; a flank gets about
    // 150.
    const int blobs = static_cast<int>(c.W(*a) * c.H(*a) / 500);
    for (int k = 0; k < blobs; ++k) {
      const art::P p = c.At(*a, rng.Next(), rng.Next());
      const float r = 6 + 14 * rng.Next();
      const art::Sdf blob = art::Union({art::Circle(p, r), art::Circle(p + art::P{r * 0.8f, r * 0.3f}, r * 0.7f),
                                        art::Circle(p + art::P{-r * 0.6f, r * 0.5f}, r * 0.6f)});
      // Cut to the area, since blobs near its edge would otherwise spill into the neighbouring
      // picture. The tones cycle through 1 to 3 and leave out 0, the ground colour.
      c.img.Fill(art::Intersect(blob, c.Rect(*a, 0, 0, 1, 1)), tones[1 + k % 3]);
    }
  }
}

void Roundel(Canvas& c) {
  const Color white{0.97f, 0.97f, 0.97f, 1}, black{0.05f, 0.05f, 0.05f, 1}, blue{0.1f, 0.3f, 0.8f, 1};
  for (const Area* a : kFlanks) {
    const art::P centre = c.At(*a, 0.5f, 0.5f);
    const float r = c.H(*a) * 0.3f;
    // Painted before the circle, whose lower edge reaches 0.8 and so overlaps the band's top.
    c.img.Fill(c.Rect(*a, 0, 0.78f, 1, 0.88f), blue);
    c.img.Fill(art::Circle(centre, r + 4), black);
    c.img.Fill(art::Circle(centre, r), white);
    // A bold "1" upright in the circle: it reads from outside on both flanks.
    c.img.Fill(art::Union({art::Segment(centre + art::P{0, -r * 0.6f}, centre + art::P{0, r * 0.6f}, r * 0.12f),
                           art::Segment(centre + art::P{0, -r * 0.6f}, centre + art::P{-r * 0.3f, -r * 0.35f}, r * 0.1f),
                           art::Segment(centre + art::P{-r * 0.3f, r * 0.6f}, centre + art::P{r * 0.3f, r * 0.6f}, r * 0.1f)}),
               black);
  }
  c.img.Fill(c.Rect(kTop, 0, 0.44f, 1, 0.56f), blue);
  for (const Area* a : kEnds) c.img.Fill(c.Rect(*a, 0.44f, 0, 0.56f, 1), blue);
}

void Tiger(Canvas& c) {
  const Color dark{0.08f, 0.05f, 0.03f, 1};
  for (const Area* a : kAll) {
    const bool across = a == &kTop;
    const int n = across ? 14 : (a == &kFront || a == &kBack ? 5 : 16);
    for (int k = 0; k < n; ++k) {
      // The stripe lengths repeat as 0.55, 0.85 and 0.7 of the area's height.
      const float u = (k + 0.5f) / n, w = 0.35f / n, reach = 0.55f + 0.3f * ((k * 5) % 3) / 2.f;
      std::vector<art::P> pts;
      // On the top, a stripe starts at the car's left edge and narrows to a point on the centre
      // line; the mirrored copy below brings the matching one in from the right.
      if (across) pts = {{u - w, 0}, {u + w, 0}, {u + 0.4f * w, reach * 0.5f}, {u, 0.5f}, {u - 0.2f * w, reach * 0.5f}};
      else pts = {{u - w, 0}, {u + w, 0}, {u + 1.5f * w, reach}, {u + 1.2f * w, reach}};
      c.img.Fill(c.Poly(*a, pts), dark);
      if (across) {
        std::vector<art::P> mirror;
        for (const art::P& q : pts) mirror.push_back({q.x, 1 - q.y});
        c.img.Fill(c.Poly(*a, mirror), dark);
      }
    }
  }
}

void Dots(Canvas& c) {
  const Color white{0.97f, 0.97f, 0.97f, 1};
  for (const Area* a : kAll) {
    const art::P p0 = c.At(*a, 0, 0), p1 = c.At(*a, 1, 1);
    // The corners may come back swapped on the mirrored areas, so they are sorted before being
    // used as loop limits.
    const float x0 = std::min(p0.x, p1.x), x1 = std::max(p0.x, p1.x), y0 = std::min(p0.y, p1.y), y1 = std::max(p0.y, p1.y);
    constexpr float kStep = 30;
    int row = 0;
    // Rows are 24 pixels apart, and every other row starts half a step, 15 pixels, further along,
    // which staggers the dots.
    for (float y = y0 + kStep * 0.5f; y < y1; y += kStep * 0.8f, ++row)
      for (float x = x0 + (row % 2 ? kStep : kStep * 0.5f); x < x1 - 4; x += kStep) c.img.Fill(art::Circle({x, y}, 7.5f), white);
  }
}

void Lightning(Canvas& c) {
  const Color yellow{1.f, 0.86f, 0.1f, 1}, edge{0.1f, 0.08f, 0.02f, 1};
  auto bolt = [&](const Area& a, float v, float amp, int zigs) {
    std::vector<art::Sdf> segs;
    for (int k = 0; k < zigs; ++k) {
      const float u0 = static_cast<float>(k) / zigs, u1 = static_cast<float>(k + 1) / zigs;
      // Each piece begins where the one before ended, because odd pieces swing back: even ones go
      // from v - amp to v + amp and odd ones return.
      segs.push_back(art::Segment(c.At(a, u0, v + (k % 2 ? amp : -amp)), c.At(a, u1, v + (k % 2 ? -amp : amp)), 4.f));
    }
    const art::Sdf all = art::Union(segs);
    c.img.Fill(art::Grow(all, 2.5f), edge);
    c.img.Fill(all, yellow);
  };
  for (const Area* a : kFlanks) bolt(*a, 0.55f, 0.12f, 9);
  bolt(kTop, 0.3f, 0.08f, 7);
  bolt(kTop, 0.7f, 0.08f, 7);
  for (const Area* a : kEnds) c.img.Fill(c.Rect(*a, 0, 0.8f, 1, 0.88f), yellow);
}

void TwoTone(Canvas& c) {
  // Both ends have the same colour and differ only in alpha, so the blend fades without shifting
  // in hue on the way.
  const Color dark{0.1f, 0.1f, 0.12f, 1}, clear{0.1f, 0.1f, 0.12f, 0};
  for (const Area* a : kFlanks) {
    const art::P top = c.At(*a, 0, 0.5f), bottom = c.At(*a, 0, 0.62f);
    c.img.Fill(c.Rect(*a, 0, 0.5f, 1, 1), art::Vertical(clear, dark, top.y, bottom.y));
  }
  for (const Area* a : kEnds) c.img.Fill(c.Rect(*a, 0, 0.55f, 1, 1), dark);
  c.img.Fill(c.Rect(kTop, 0.25f, 0, 0.8f, 1), Color{0.1f, 0.1f, 0.12f, 0.9f});
}

using WrapArt = void (*)(Canvas&);
// The index is the wrap's number in the file names. Entry 0 is the bare paint: main gives it a
// thumbnail but no texture.
const WrapArt kWraps[] = {nullptr, Stripes, Flames, Checks, Camo, Roundel, Tiger, Dots, Lightning, TwoTone};

// ---- thumbnails of the wraps: the starter car from its left, wearing the wrap ------------------

std::vector<Color> WrapPicture(const Body& b, const art::Image* wrap, int w, int h) {
  std::vector<Color> px(static_cast<size_t>(w) * h, Color{0, 0, 0, 0});
  const float zmin = b.profile.front()[0], zmax = b.profile.back()[0];
  float ymax = 0;
  for (const auto& p : b.profile) ymax = std::max(ymax, p[1]);
  // A margin of 6% of the width on both sides. At 160 pixels that leaves 140.8 for the car, so a 4
  // m body is drawn at 35.2 pixels to the metre.
  const float margin = 0.06f * w, scale = (w - 2 * margin) / (zmax - zmin);
  const Color paint{0.97f, 0.77f, 0.08f, 1}, glass{0.16f, 0.2f, 0.26f, 1}, tyre{0.07f, 0.07f, 0.08f, 1}, rim{0.75f, 0.76f, 0.8f, 1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Nose on the left, as the left flank is seen.
      const float z = zmax - (x + 0.5f - margin) / scale, wy = (h - margin * 0.5f - (y + 0.5f)) / scale;
      Color c{0, 0, 0, 0};
      if (z >= zmin && z <= zmax) {
        const Section s = MakeSection(b, z);
        if (wy >= s.bottom && wy <= s.top) {
          c = paint;
          // The top 4 cm stay painted, so the roof shows as a line above the windows.
          if (wy > s.shoulder && s.greenhouse > 0.5f && !InRanges(b.pillars, z) && wy < s.top - 0.04f) {
            c = glass;
          } else if (wrap) {
            // The same mapping as Layout::UV uses for the left flank, so the thumbnail matches the
            // car in the game. There is no flip here because Image::At counts rows from the top.
            const float lx = (zmax - z) / (zmax - zmin), ly = std::clamp((ymax - wy) / (ymax - b.sill), 0.f, 1.f);
            const Color t = wrap->At(static_cast<int>((kLeft.x + lx * kLeft.w) * kWrapSize),
                                     static_cast<int>((kLeft.y + ly * kLeft.h) * kWrapSize));
            c = Color::Lerp(c, Color{t.r, t.g, t.b, 1}, t.a);
          }
        }
      }
      // Drawn after the body and over it, as the lower part of the wheels lies outside the
      // section. The inner 62% of the radius is rim.
      for (float wz : {-0.5f * b.wheelbase, 0.5f * b.wheelbase}) {
        const float d = std::hypot(z - wz, wy - b.wheelRadius);
        if (d <= b.wheelRadius) c = d < b.wheelRadius * 0.62f ? rim : tyre;
      }
      px[static_cast<size_t>(y) * w + x] = c;
    }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cargen CONTENT_FOLDER\n");
    // 2 stands for a wrong call, 1 for input that cannot be read or output that cannot be written.
    return 2;
  }
  const std::string content = argv[1];
  Bodies bodies;
  std::string error;
  if (!Json::ReadFile(content + "/cars/bodies.json", bodies, &error)) {
    std::fprintf(stderr, "cargen: %s\n", error.c_str());
    return 1;
  }
  // A failed write only clears this flag. The remaining files are still made, and the exit code
  // reports the failure at the end.
  bool ok = true;
  auto write = [&](const std::string& path, const std::string& text) {
    if (!Files::WriteAtomic(path, text)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ok = false;
      return;
    }
    std::printf("%s %zu bytes\n", path.c_str(), text.size());
  };
  for (std::size_t i = 0; i < bodies.bodies.size(); ++i)
    write(content + "/cars/car" + std::to_string(i) + ".json", Json::Write(MakeBody(bodies.bodies[i])) + "\n");

  RimSetData rims;
  rims.tyreRadius = kTyreRadius;
  rims.tyreWidth = kTyreWidth;
  rims.tyre = MakeTyre();
  for (int i = 0; i < static_cast<int>(std::size(kRims)); ++i) rims.rims.push_back(MakeRim(i));
  write(content + "/cars/rims.json", Json::Write(rims) + "\n");
  // The call stands before `&& ok` on purpose: the other way round, one earlier failure would skip
  // all later pictures.
  for (std::size_t i = 0; i < rims.rims.size(); ++i)
    ok = WritePng(content + "/ui/garage/rim" + std::to_string(i) + ".png", 96, 96, RimPicture(rims.rims[i], 96)) && ok;

  for (int i = 0; i < static_cast<int>(std::size(kWraps)); ++i) {
    art::Image img(kWrapSize, kWrapSize);
    if (kWraps[i]) {
      Canvas canvas{img};
      kWraps[i](canvas);
      ok = img.Write(content + "/textures/wraps/wrap" + std::to_string(i) + ".png") && ok;
    }
    // Uses the first body, so bodies.json must list at least one.
    ok = WritePng(content + "/ui/garage/wrap" + std::to_string(i) + ".png", 160, 72,
                  WrapPicture(bodies.bodies.front(), kWraps[i] ? &img : nullptr, 160, 72)) && ok;
  }
  // The lock icon of the part buttons.
  art::Image lock(64, 64);
  // The dark shapes come first and slightly larger, leaving an outline of 2 pixels round the
  // shackle and 3 round the case. The yellow case is painted after the light ring and hides its
  // lower half, which turns the ring into a shackle.
  lock.Fill(art::Ring({32, 26}, 12, 4.5f), art::Rgb(40, 44, 56));
  lock.Fill(art::Box({32, 42}, {19, 15}, 4), art::Rgb(40, 44, 56));
  lock.Fill(art::Ring({32, 26}, 12, 2.5f), art::Rgb(236, 240, 248));
  lock.Fill(art::Box({32, 42}, {16, 12}, 3), art::Rgb(255, 196, 0));
  lock.Fill(art::Circle({32, 40}, 3.5f), art::Rgb(40, 44, 56));
  lock.Fill(art::Box({32, 46}, {1.8f, 5}, 1), art::Rgb(40, 44, 56));
  ok = lock.Write(content + "/ui/garage/lock.png") && ok;
  return ok ? 0 : 1;
}
