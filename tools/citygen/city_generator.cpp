/*
 * Builds a whole city from one 32-bit seed and writes it out as JSON text. GenerateCity runs the
 * Generator's stages in a fixed order, from road lines to lanes, blocks, buildings, stops and
 * props, and each stage appends to the shared CityData, later ones reading what earlier ones left
 * there. The random choices all come from one Rng, so adding, removing or reordering a draw shifts
 * every later draw for the same seed. Elements refer to each other by index into CityData's
 * vectors, so the order of appending matters too. CityJson passes the finished data through
 * LineWriter, which controls the line breaks.
 */
#include "city_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string_view>

#include "platform/storage/storage.h"

namespace {

constexpr int kBlocks = 6;
constexpr int kRoads = kBlocks + 1;
constexpr float kLane = 3.5f;
constexpr float kHalfRoad = kLane;  // one lane each way
constexpr float kPavement = 3.f;
constexpr float kCorner = 3.f;      // kerb radius at block corners
// Also the distance of lane nodes from the junction centre, which makes a lane 16 m shorter than
// the gap between its two road lines.
constexpr float kStopLine = 8.f;    // room for the kerb curve and a zebra crossing
constexpr float kEdgeDepth = 19.f;  // outer strips: pavement and a row of buildings
constexpr float kFloor = 3.2f;
constexpr float kStopOffset = 0.55f;    // stopping spots sit this far right of the lane centre
constexpr float kWaitInside = 1.5f;     // passengers wait this far inside the kerb

// Arms of a junction: east, north, west, south.
constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDz[4] = {0, 1, 0, -1};
// Relies on the arms being numbered in turn round the junction: east 0 pairs with west 2, north 1
// with south 3.
int Opposite(int arm) { return (arm + 2) % 4; }

// Uniform draws mapped from raw 32-bit numbers, so every standard library gives the same city.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : g_(seed) {}
  // The top few raw numbers round up to 1 in the cast to float, so b itself can come back, if
  // rarely; callers must not count on a result strictly below b.
  float Uniform(float a, float b) { return a + (b - a) * static_cast<float>(g_() / 4294967296.0); }
  // Keeps the high half of a 64-bit product, which gives 0 to n - 1 without a modulo: with n = 6,
  // a raw value of 2^31 gives 3. n must be above zero for the result to be a valid index.
  int Pick(int n) { return static_cast<int>((static_cast<std::uint64_t>(g_()) * static_cast<std::uint64_t>(n)) >> 32); }
  bool Chance(float p) { return Uniform(0.f, 1.f) < p; }

 private:
  std::mt19937 g_;
};

// Rounds to two decimals, so coordinates are stored to the centimetre.
float R2(float v) { return std::round(v * 100.f) / 100.f; }
// Yaw in degrees with 0 along +z and 90 along +x, hence dx as the first argument to atan2.
float YawOf(float dx, float dz) { return R2(std::atan2(dx, dz) * Mathf::Rad2Deg); }

struct Facade {
  const char* name;
  const char* style;
  float r, g, b;
};
// Buildings store an index into this table, and GenerateCity copies it to the city in the same
// order, so inserting or moving an entry changes what the stored numbers mean.
constexpr Facade kFacades[] = {
    {"red brick", "brick", 0.56f, 0.28f, 0.21f},     {"brown brick", "brick", 0.46f, 0.31f, 0.23f},
    {"yellow brick", "brick", 0.80f, 0.67f, 0.46f},  {"dark brick", "brick", 0.36f, 0.23f, 0.19f},
    {"sandstone", "stone", 0.83f, 0.75f, 0.59f},     {"limestone", "stone", 0.88f, 0.86f, 0.80f},
    {"grey stone", "stone", 0.63f, 0.63f, 0.61f},    {"blue glass", "glass", 0.46f, 0.62f, 0.78f},
    {"green glass", "glass", 0.48f, 0.68f, 0.64f},   {"bronze glass", "glass", 0.64f, 0.53f, 0.42f},
    {"silver glass", "glass", 0.74f, 0.78f, 0.82f},  {"cream", "painted", 0.94f, 0.89f, 0.75f},
    {"terracotta", "painted", 0.84f, 0.50f, 0.35f},  {"pale blue", "painted", 0.64f, 0.76f, 0.84f},
    {"mint", "painted", 0.68f, 0.82f, 0.70f},        {"rose", "painted", 0.88f, 0.66f, 0.63f},
    {"ochre", "painted", 0.86f, 0.69f, 0.36f},       {"concrete", "concrete", 0.70f, 0.69f, 0.66f},
    {"dark concrete", "concrete", 0.50f, 0.50f, 0.50f}, {"roof", "plain", 0.36f, 0.36f, 0.37f},
};
// Must stay the index of the "roof" entry. Its style, "plain", has no weight in PickFacade, so the
// entry is used for roof plant but not drawn for walls.
constexpr int kRoofFacade = 19;

// The order is that of the columns in PickFacade's weight table, which is indexed by the enum's
// value.
enum class District { Downtown, Midtown, Outer, Edge };

struct Generator {
  explicit Generator(std::uint32_t seed) : rng(seed) { city.seed = seed; }

  Rng rng;
  CityData city;
  std::vector<int> inNode, outNode;  // by junction * 4 + arm; -1 where the arm is missing
  std::vector<bool> avenue;          // road lines with trees: x roads first, then z roads
  float halfExtent = 0;

  // Junctions are appended in this same order, so the result is also the index into
  // city.junctions.
  int JunctionAt(int i, int j) const { return j * kRoads + i; }
  bool HasArm(int i, int j, int arm) const {
    const int ni = i + kDx[arm], nj = j + kDz[arm];
    return ni >= 0 && ni < kRoads && nj >= 0 && nj < kRoads;
  }

  // Lays out both sets of road lines, centred on the origin, then decides which roads are avenues.
  void Roads() {
    for (std::vector<float>* line : {&city.roadsX, &city.roadsZ}) {
      float at = 0;
      line->push_back(at);
      for (int b = 0; b < kBlocks; ++b) {
        // Gaps come out at 67 to 87 m, leaving blocks 60 to 80 m wide between the kerbs. They are
        // whole numbers, which floats hold exactly, and Avenue depends on that when it compares
        // positions with ==.
        at += 60.f + 4.f * static_cast<float>(rng.Pick(6)) + 2.f * kHalfRoad;
        line->push_back(at);
      }
      // Six gaps add up to between 402 and 522 m, so the outermost lines land between 201 and 261
      // m either side of zero.
      const float shift = std::round(at * 0.5f);
      for (float& v : *line) v -= shift;
    }
    halfExtent = std::max(city.roadsX.back(), city.roadsZ.back());
    // One draw per road, filling the x roads at 0 to 6 and the z roads at 7 to 13, as Avenue
    // expects.
    for (int r = 0; r < 2 * kRoads; ++r) avenue.push_back(rng.Chance(0.4f));
  }

  int AddNode(float x, float z, int junction) {
    city.lanes.nodes.push_back({R2(x), R2(z), junction});
    return static_cast<int>(city.lanes.nodes.size()) - 1;
  }
  void AddEdge(int from, int to, const char* turn, float cx, float cz) {
    city.lanes.edges.push_back({from, to, turn, R2(cx), R2(cz)});
  }

  // Works in three passes: nodes for all junctions, then lanes between neighbours, then turns
  // inside each junction. The nodes must all exist first, because a lane ends at a node owned by
  // the next junction.
  void Lanes() {
    inNode.assign(kRoads * kRoads * 4, -1);
    outNode.assign(kRoads * kRoads * 4, -1);
    for (int j = 0; j < kRoads; ++j)
      for (int i = 0; i < kRoads; ++i) {
        const int id = JunctionAt(i, j);
        CityJunction junction{city.roadsX[i], city.roadsZ[j], {}, {}};
        for (int arm = 0; arm < 4; ++arm) {
          if (!HasArm(i, j, arm)) continue;
          const float ax = junction.x + kDx[arm] * kStopLine, az = junction.z + kDz[arm] * kStopLine;
          // Right-hand traffic: a lane lies to the right of its heading, right of (dx, dz) is (dz, -dx).
          const float half = kLane * 0.5f;
          // Traffic coming in heads against the arm, so its right-hand side is (-dz, dx); traffic
          // going out uses (dz, -dx). For the east arm of a junction at the origin, the in node is
          // (8, 1.75) and the out node (8, -1.75).
          inNode[id * 4 + arm] = AddNode(ax - kDz[arm] * half, az + kDx[arm] * half, id);
          outNode[id * 4 + arm] = AddNode(ax + kDz[arm] * half, az - kDx[arm] * half, id);
          junction.in.push_back(inNode[id * 4 + arm]);
          junction.out.push_back(outNode[id * 4 + arm]);
        }
        city.junctions.push_back(junction);
      }
    // Holding a reference is fine from here on, as the passes below append edges but no nodes.
    const auto& nodes = city.lanes.nodes;
    for (int j = 0; j < kRoads; ++j)
      for (int i = 0; i < kRoads; ++i)
        for (int arm = 0; arm < 4; ++arm) {
          if (!HasArm(i, j, arm)) continue;
          const int from = outNode[JunctionAt(i, j) * 4 + arm];
          // Leaving by the east arm means reaching the neighbour on its west arm, hence Opposite.
          // Each road segment is visited from both ends, which gives one lane each way.
          const int to = inNode[JunctionAt(i + kDx[arm], j + kDz[arm]) * 4 + Opposite(arm)];
          AddEdge(from, to, "lane", (nodes[from].x + nodes[to].x) * 0.5f, (nodes[from].z + nodes[to].z) * 0.5f);
        }
    for (int id = 0; id < kRoads * kRoads; ++id)
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
          const int from = inNode[id * 4 + a], to = outNode[id * 4 + b];
          // Skips U-turns and arms missing at the city's rim. Every junction has at least two
          // arms, so an arriving lane still has a way out.
          if (a == b || from < 0 || to < 0) continue;
          const LaneNode& p = nodes[from];
          const LaneNode& q = nodes[to];
          if (b == Opposite(a)) {
            AddEdge(from, to, "straight", (p.x + q.x) * 0.5f, (p.z + q.z) * 0.5f);
            continue;
          }
          // Heading in is -arm a, heading out is arm b; b is the right turn when it lies right of the way in.
          const bool right = kDx[b] == -kDz[a] && kDz[b] == kDx[a];
          const bool inAlongZ = kDx[a] == 0;
          // The extra point is where the two lane lines cross, so a curve drawn towards it leaves
          // and joins along the lanes. Coming in from the east at (8, 1.75) and going out north at
          // (1.75, 8), it is (1.75, 1.75).
          AddEdge(from, to, right ? "right" : "left", inAlongZ ? p.x : q.x, inAlongZ ? q.z : p.z);
        }
  }

  void Blocks() {
    const auto& X = city.roadsX;
    const auto& Z = city.roadsZ;
    std::vector<int> special;
    // Redraws on a duplicate, so the two parks and the plaza land on three different blocks.
    while (special.size() < 3) {
      const int b = rng.Pick(kBlocks * kBlocks);
      if (std::find(special.begin(), special.end(), b) == special.end()) special.push_back(b);
    }
    for (int j = 0; j < kBlocks; ++j)
      for (int i = 0; i < kBlocks; ++i) {
        CityBlock block{"buildings", X[i] + kHalfRoad, Z[j] + kHalfRoad, X[i + 1] - kHalfRoad, Z[j + 1] - kHalfRoad,
                        kCorner};
        const int index = j * kBlocks + i;
        if (index == special[0] || index == special[1]) block.kind = "park";
        if (index == special[2]) block.kind = "plaza";
        city.blocks.push_back(block);
      }
    const float west = X.front() - kHalfRoad, east = X.back() + kHalfRoad;
    const float south = Z.front() - kHalfRoad, north = Z.back() + kHalfRoad;
    // The south and north strips run the full width and take the corners; the west and east strips
    // fit between them, so none overlap. All four come after the 36 inner blocks, at indices 36 to
    // 39.
    city.blocks.push_back({"edge", west - kEdgeDepth, south - kEdgeDepth, east + kEdgeDepth, south, 0});
    city.blocks.push_back({"edge", west - kEdgeDepth, north, east + kEdgeDepth, north + kEdgeDepth, 0});
    city.blocks.push_back({"edge", west - kEdgeDepth, south, west, north, 0});
    city.blocks.push_back({"edge", east, south, east + kEdgeDepth, north, 0});
    city.minX = west - kEdgeDepth;
    city.maxX = east + kEdgeDepth;
    city.minZ = south - kEdgeDepth;
    city.maxZ = north + kEdgeDepth;
    constexpr float kThick = 1.f, kHigh = 8.f;
    // The walls stand just outside the bounds. Those along x are longer by a wall thickness at
    // each end, which closes the corners that the ones along z leave open.
    const float w = city.maxX - city.minX + 2 * kThick, d = city.maxZ - city.minZ;
    const float cx = (city.minX + city.maxX) * 0.5f, cz = (city.minZ + city.maxZ) * 0.5f;
    city.walls.push_back({cx, city.minZ - kThick * 0.5f, w, kThick, kHigh});
    city.walls.push_back({cx, city.maxZ + kThick * 0.5f, w, kThick, kHigh});
    city.walls.push_back({city.minX - kThick * 0.5f, cz, kThick, d, kHigh});
    city.walls.push_back({city.maxX + kThick * 0.5f, cz, kThick, d, kHigh});
  }

  // ---- buildings ------------------------------------------------------------------------------

  District DistrictOf(float x, float z) const {
    const float t = std::sqrt(x * x + z * z) / halfExtent;
    return t < 0.38f ? District::Downtown : (t < 0.75f ? District::Midtown : District::Outer);
  }

  // Draws a style by weight for the district, then one facade of that style evenly. Each style in
  // the table needs at least one entry in kFacades, or choices would be empty when indexed.
  int PickFacade(District district) {
    struct Weight {
      const char* style;
      float w[4];  // downtown, midtown, outer, edge
    };
    static constexpr Weight kWeights[] = {{"glass", {0.40f, 0.06f, 0.0f, 0.05f}},
                                          {"concrete", {0.25f, 0.16f, 0.05f, 0.15f}},
                                          {"stone", {0.25f, 0.30f, 0.20f, 0.30f}},
                                          {"brick", {0.10f, 0.28f, 0.40f, 0.30f}},
                                          {"painted", {0.0f, 0.20f, 0.35f, 0.20f}}};
    const int d = static_cast<int>(district);
    float total = 0;
    for (const Weight& w : kWeights) total += w.w[d];
    float pick = rng.Uniform(0.f, total);
    const char* style = kWeights[0].style;
    for (const Weight& w : kWeights) {
      // Styles of zero weight are passed over before style is set, so they can't be left as the
      // result when pick equals the total and never falls below zero.
      if (w.w[d] <= 0.f) continue;
      style = w.style;
      // In Outer, with a total of 1, a pick of 0.30 drops to 0.25 after concrete and 0.05 after
      // stone, then goes negative at brick, which is chosen.
      if ((pick -= w.w[d]) < 0.f) break;
    }
    std::vector<int> choices;
    for (int f = 0; f < static_cast<int>(std::size(kFacades)); ++f)
      if (std::string_view(kFacades[f].style) == style) choices.push_back(f);
    return choices[rng.Pick(static_cast<int>(choices.size()))];
  }

  // Takes the footprint by its corners but stores centre and size; y is the height of the base.
  void AddBox(int block, int facade, float x0, float z0, float x1, float z1, float y, float h) {
    city.buildings.push_back({block, facade, R2((x0 + x1) * 0.5f), R2((z0 + z1) * 0.5f), R2(x1 - x0), R2(z1 - z0),
                              R2(y), R2(h)});
  }

  // One building on the footprint: a box, sometimes a podium with a tower, sometimes plant on the roof.
  void Building(int block, float x0, float z0, float x1, float z1, District district, bool corner) {
    int floors;
    switch (district) {
      case District::Downtown: floors = 5 + rng.Pick(14); break;
      case District::Midtown: floors = 3 + rng.Pick(6); break;
      case District::Outer: floors = 2 + rng.Pick(4); break;
      default: floors = 4 + rng.Pick(6); break;
    }
    if (corner && rng.Chance(0.5f)) floors += 2;
    const int facade = PickFacade(district);
    const float w = x1 - x0, d = z1 - z0;
    float top = floors * kFloor + 0.6f;
    // The 15 m minimum leaves a tower at least 8 m wide after the largest inset of 3.5 m on both
    // sides.
    if (floors >= 9 && w >= 15.f && d >= 15.f && rng.Chance(0.6f)) {
      const int podium = 2 + rng.Pick(2);
      const float inset = rng.Uniform(2.f, 3.5f);
      const int towerFacade = rng.Chance(0.5f) ? PickFacade(District::Downtown) : facade;
      AddBox(block, facade, x0, z0, x1, z1, 0.f, podium * kFloor + 0.4f);
      // The footprint is narrowed in place so that the roof plant below is sized and placed on the
      // tower, not on the podium.
      x0 += inset, z0 += inset, x1 -= inset, z1 -= inset;
      AddBox(block, towerFacade, x0, z0, x1, z1, podium * kFloor + 0.4f, (floors - podium) * kFloor + 0.2f);
      // Equals the plain box's height: 10 floors on a podium of 2 give 6.8 + 25.8 = 32.6 m, the
      // same as 10 * 3.2 + 0.6.
      top = podium * kFloor + 0.4f + (floors - podium) * kFloor + 0.2f;
    } else {
      AddBox(block, facade, x0, z0, x1, z1, 0.f, top);
    }
    // Plant of up to 5 m with 1.5 m margins needs 8 m, so the 9 m minimum keeps the position
    // ranges below from turning inside out.
    if (x1 - x0 >= 9.f && z1 - z0 >= 9.f && rng.Chance(0.3f)) {
      const float pw = rng.Uniform(2.5f, 5.f), pd = rng.Uniform(2.5f, 5.f);
      const float px = rng.Uniform(x0 + 1.5f, x1 - 1.5f - pw), pz = rng.Uniform(z0 + 1.5f, z1 - 1.5f - pd);
      AddBox(block, kRoofFacade, px, pz, px + pw, pz + pd, top, rng.Uniform(2.f, 3.2f));
    }
  }

  // Cuts [a, b] into frontages of 9 to 20 m.
  std::vector<std::pair<float, float>> Parcels(float a, float b) {
    std::vector<std::pair<float, float>> out;
    // The tolerance ends the loop when rounding leaves a sliver after the last parcel.
    while (b - a > 0.5f) {
      float w = rng.Uniform(9.f, 20.f);
      // Rather than leave a remainder under 9 m, the parcel takes all that is left, so the last
      // one can reach almost 29 m. A range shorter than 9 m becomes a single parcel.
      if (b - a - w < 9.f) w = b - a;
      out.push_back({a, a + w});
      a += w;
    }
    return out;
  }

  // A row of buildings along one side of a lot: `outward` is the arm the street lies on.
  void Row(int block, float a, float b, int outward, float edge, float depth, District district) {
    for (auto [p0, p1] : Parcels(a, b)) {
      const float dep = depth * rng.Uniform(0.8f, 1.f);
      if (rng.Chance(0.15f)) p1 -= 1.5f;  // an alley now and then
      // One of the two components is zero, so their sum is the sign of the outward direction. For
      // a south-facing row it is -1 and the back lies at edge + dep, which is why lo and hi are
      // sorted next.
      const float back = edge - (kDx[outward] + kDz[outward]) * dep;
      const float lo = std::min(edge, back), hi = std::max(edge, back);
      if (kDz[outward] != 0)
        Building(block, p0, lo, p1, hi, district, false);
      else
        Building(block, lo, p0, hi, p1, district, false);
    }
  }

  // Rings the lot with buildings: four at the corners, rows between them, and sometimes one in the
  // courtyard. The depths are indexed by arm and shared by corners and rows, so the pieces meet
  // without overlapping.
  void FillBlock(int index) {
    const CityBlock& block = city.blocks[index];
    const float lx0 = block.x0 + kPavement, lz0 = block.z0 + kPavement;
    const float lx1 = block.x1 - kPavement, lz1 = block.z1 - kPavement;
    const District district = DistrictOf((lx0 + lx1) * 0.5f, (lz0 + lz1) * 0.5f);
    float depth[4];
    for (float& d : depth) d = rng.Uniform(12.f, 18.f);
    const float innerX0 = lx0 + depth[2], innerX1 = lx1 - depth[0];
    const float innerZ0 = lz0 + depth[3], innerZ1 = lz1 - depth[1];
    Building(index, lx0, lz0, innerX0, innerZ0, district, true);
    Building(index, innerX1, lz0, lx1, innerZ0, district, true);
    Building(index, lx0, innerZ1, innerX0, lz1, district, true);
    Building(index, innerX1, innerZ1, lx1, lz1, district, true);
    Row(index, innerX0, innerX1, 3, lz0, depth[3], district);
    Row(index, innerX0, innerX1, 1, lz1, depth[1], district);
    Row(index, innerZ0, innerZ1, 2, lx0, depth[2], district);
    Row(index, innerZ0, innerZ1, 0, lx1, depth[0], district);
    // The lot is 54 to 74 m wide, so the courtyard spans 18 to 50 m. The 4 m gap on each side then
    // leaves a building of at least 10 m.
    if (innerX1 - innerX0 > 18.f && innerZ1 - innerZ0 > 18.f && rng.Chance(0.35f))
      Building(index, innerX0 + 4.f, innerZ0 + 4.f, innerX1 - 4.f, innerZ1 - 4.f, district, false);
  }

  // The side of an outer strip that faces the ring road.
  int EdgeOutward(const CityBlock& b) const {
    if (b.z1 <= city.roadsZ.front()) return 1;
    if (b.z0 >= city.roadsZ.back()) return 3;
    if (b.x1 <= city.roadsX.front()) return 0;
    return 2;
  }

  void FillEdge(int index) {
    const CityBlock& b = city.blocks[index];
    const int out = EdgeOutward(b);
    // The full 16 m depth takes the back of a row exactly to the city bounds, and Row's scaling
    // only makes it shallower.
    const float depth = kEdgeDepth - kPavement;
    switch (out) {
      case 1: Row(index, b.x0, b.x1, 1, b.z1 - kPavement, depth, District::Edge); break;
      case 3: Row(index, b.x0, b.x1, 3, b.z0 + kPavement, depth, District::Edge); break;
      case 0: Row(index, b.z0, b.z1, 0, b.x1 - kPavement, depth, District::Edge); break;
      default: Row(index, b.z0, b.z1, 2, b.x0 + kPavement, depth, District::Edge); break;
    }
  }

  void Buildings() {
    for (int i = 0; i < static_cast<int>(city.blocks.size()); ++i) {
      if (city.blocks[i].kind == "buildings") FillBlock(i);
      if (city.blocks[i].kind == "edge") FillEdge(i);
    }
  }

  // ---- stopping spots ------------------------------------------------------------------------

  void Stops() {
    const auto& nodes = city.lanes.nodes;
    for (int e = 0; e < static_cast<int>(city.lanes.edges.size()); ++e) {
      const LaneEdge& edge = city.lanes.edges[e];
      if (edge.turn != "lane") continue;
      const LaneNode& a = nodes[edge.from];
      const LaneNode& b = nodes[edge.to];
      const float len = std::hypot(b.x - a.x, b.z - a.z);
      const float tx = (b.x - a.x) / len, tz = (b.z - a.z) / len;
      for (float f : {0.3f, 0.7f}) {
        // Rounded before use so that the stored distance matches the position: a 51 m lane has
        // stops at 15.3 and 35.7 m.
        const float s = R2(len * f);
        const float x = a.x + tx * s, z = a.z + tz * s;
        char id[16];
        std::snprintf(id, sizeof id, "stop-%03d", static_cast<int>(city.stops.size()));
        // (tz, -tx) is the right of the lane. The vehicle stops 0.55 m that way from the lane
        // centre, while passengers stand at 3.25 m, half a lane plus 1.5 m inside the kerb.
        city.stops.push_back({id, R2(x + tz * kStopOffset), R2(z - tx * kStopOffset), YawOf(tx, tz),
                              R2(x + tz * (kLane * 0.5f + kWaitInside)), R2(z - tx * (kLane * 0.5f + kWaitInside)),
                              e, s});
      }
    }
  }

  // ---- props ---------------------------------------------------------------------------------

  void AddProp(const char* kind, int block, float x, float z, float yaw) {
    city.props.push_back({kind, block, R2(x), R2(z), R2(yaw)});
  }

  // Measures to where passengers wait, not to where the vehicle stops.
  bool NearStop(float x, float z, float clearance) const {
    for (const CityStop& s : city.stops)
      if (std::hypot(s.px - x, s.pz - z) < clearance) return true;
    return false;
  }

  // Lamps, trees, benches and a bin along one kerb: from (x0, z0) running along (ux, uz) for
  // `length` metres, the street lying towards arm `outward`.
  void Kerb(int block, float x0, float z0, float ux, float uz, float length, int outward, bool trees, bool works) {
    const float nx = static_cast<float>(kDx[outward]), nz = static_cast<float>(kDz[outward]);
    const float facing = YawOf(nx, nz);
    // Turns a distance along the kerb and a distance in from it into a position; inside counts
    // away from the street.
    auto at = [&](float along, float inside, float& x, float& z) {
      x = x0 + ux * along - nx * inside;
      z = z0 + uz * along - nz * inside;
    };
    float x, z;
    const float start = rng.Uniform(4.f, 10.f);
    // Lamps stand 25 m apart, with a tree or perhaps a bench halfway between. A spot too near a
    // stop is left empty rather than moved.
    for (float s = start; s < length - 3.f; s += 25.f) {
      at(s, 0.6f, x, z);
      if (!NearStop(x, z, 4.5f)) AddProp("lamp", block, x, z, facing);
      const float mid = s + 12.5f;
      if (mid >= length - 3.f) break;
      at(mid, trees ? 1.3f : 2.3f, x, z);
      if (NearStop(x, z, 4.f)) continue;
      if (trees)
        AddProp("tree", block, x, z, rng.Uniform(0.f, 360.f));
      else if (rng.Chance(0.3f))
        AddProp("bench", block, x, z, facing);
    }
    at(2.f, 0.6f, x, z);
    if (!NearStop(x, z, 3.f)) AddProp("bin", block, x, z, facing);
    if (works) {
      // The max keeps the range in order on a short kerb. The four cones span 4.2 m from s0.
      const float s0 = rng.Uniform(8.f, std::max(9.f, length - 12.f));
      for (int c = 0; c < 4; ++c) {
        at(s0 + c * 1.4f, 1.f, x, z);
        if (!NearStop(x, z, 2.5f)) AddProp("cone", block, x, z, 0.f);
      }
    }
  }

  // A road running along x has a fixed z, so it is looked up among roadsZ and in the second half
  // of avenue. The exact comparison works because callers pass a road's own position or undo the
  // kHalfRoad offset from it without rounding error.
  bool Avenue(bool alongX, float line) const {
    const auto& lines = alongX ? city.roadsZ : city.roadsX;
    for (int i = 0; i < kRoads; ++i)
      if (lines[i] == line) return avenue[(alongX ? kRoads : 0) + i];
    return false;
  }

  void Props() {
    // Both draws stay below 36, so the edge strips get no works. They may coincide, which leaves a
    // single block with cones.
    const int works[2] = {rng.Pick(kBlocks * kBlocks), rng.Pick(kBlocks * kBlocks)};
    for (int i = 0; i < static_cast<int>(city.blocks.size()); ++i) {
      const CityBlock& b = city.blocks[i];
      const bool hasWorks = i == works[0] || i == works[1];
      if (b.kind == "edge") {
        const int out = EdgeOutward(b);
        // The strip's kerb is furnished only along the ring road, not over the extra length that
        // the south and north strips have at the corners.
        const float west = city.roadsX.front() - kHalfRoad, east = city.roadsX.back() + kHalfRoad;
        const float south = city.roadsZ.front() - kHalfRoad, north = city.roadsZ.back() + kHalfRoad;
        if (out == 1) Kerb(i, west, b.z1, 1, 0, east - west, 1, Avenue(true, city.roadsZ.front()), false);
        if (out == 3) Kerb(i, west, b.z0, 1, 0, east - west, 3, Avenue(true, city.roadsZ.back()), false);
        if (out == 0) Kerb(i, b.x1, south, 0, 1, north - south, 0, Avenue(false, city.roadsX.front()), false);
        if (out == 2) Kerb(i, b.x0, south, 0, 1, north - south, 2, Avenue(false, city.roadsX.back()), false);
        continue;
      }
      const float r = b.radius;
      const float roadS = b.z0 - kHalfRoad, roadN = b.z1 + kHalfRoad;
      const float roadW = b.x0 - kHalfRoad, roadE = b.x1 + kHalfRoad;
      // The four kerbs go round the block in one direction, each starting past the rounded corner.
      // Kerb puts its bin 2 m from the start, so each corner gets at most one.
      Kerb(i, b.x0 + r, b.z0, 1, 0, b.x1 - b.x0 - 2 * r, 3, Avenue(true, roadS), hasWorks);
      Kerb(i, b.x1 - r, b.z1, -1, 0, b.x1 - b.x0 - 2 * r, 1, Avenue(true, roadN), false);
      Kerb(i, b.x0, b.z1 - r, 0, -1, b.z1 - b.z0 - 2 * r, 2, Avenue(false, roadW), false);
      Kerb(i, b.x1, b.z0 + r, 0, 1, b.z1 - b.z0 - 2 * r, 0, Avenue(false, roadE), false);
      if (b.kind == "park") Park(i);
      if (b.kind == "plaza") Plaza(i);
    }
  }

  void Park(int index) {
    const CityBlock& b = city.blocks[index];
    const float cx = (b.x0 + b.x1) * 0.5f, cz = (b.z0 + b.z1) * 0.5f;
    AddProp("fountain", index, cx, cz, 0.f);
    for (int k = 0; k < 4; ++k) {
      const float a = (45.f + 90.f * k) * Mathf::Deg2Rad;
      AddProp("bench", index, cx + 8.f * std::sin(a), cz + 8.f * std::cos(a), YawOf(-std::sin(a), -std::cos(a)));
    }
    std::vector<std::pair<float, float>> trees;
    // Throws random points and keeps those at least 13 m from the centre, clear of the benches,
    // and 7 m from other trees. The attempt limit guarantees an end, so a park may have fewer than
    // 22 trees.
    for (int attempt = 0; attempt < 120 && trees.size() < 22; ++attempt) {
      const float x = rng.Uniform(b.x0 + kPavement + 3.f, b.x1 - kPavement - 3.f);
      const float z = rng.Uniform(b.z0 + kPavement + 3.f, b.z1 - kPavement - 3.f);
      if (std::hypot(x - cx, z - cz) < 13.f) continue;
      bool clear = true;
      for (auto [tx, tz] : trees) clear = clear && std::hypot(x - tx, z - tz) >= 7.f;
      if (!clear) continue;
      trees.push_back({x, z});
      AddProp("tree", index, x, z, rng.Uniform(0.f, 360.f));
    }
  }

  void Plaza(int index) {
    const CityBlock& b = city.blocks[index];
    const float cx = (b.x0 + b.x1) * 0.5f, cz = (b.z0 + b.z1) * 0.5f;
    AddProp("fountain", index, cx, cz, 0.f);
    // All the rings fit: the trees at 17 m stay well inside the narrowest block, which reaches 30
    // m from its centre.
    for (int k = 0; k < 10; ++k) {
      const float a = 36.f * k * Mathf::Deg2Rad;
      AddProp("tree", index, cx + 17.f * std::sin(a), cz + 17.f * std::cos(a), 36.f * k);
    }
    for (int k = 0; k < 6; ++k) {
      const float a = (30.f + 60.f * k) * Mathf::Deg2Rad;
      AddProp("bench", index, cx + 9.f * std::sin(a), cz + 9.f * std::cos(a), YawOf(-std::sin(a), -std::cos(a)));
    }
    for (int k = 0; k < 4; ++k) {
      // At 90 and 270 degrees a bin falls 2 m behind a bench, as the benches stand at 9 m and the
      // bins at 11 m.
      const float a = 90.f * k * Mathf::Deg2Rad;
      AddProp("bin", index, cx + 11.f * std::sin(a), cz + 11.f * std::cos(a), 0.f);
    }
  }
};

// One top-level member per line, and one element per line in arrays of records, so the committed
// file diffs well.
struct LineWriter {
  std::string& out;
  bool first = true;

  template <class F>
  void operator()(std::string_view key, const F& field) {
    out += first ? "\n" : ",\n";
    first = false;
    out += Json::Write(std::string(key)) + ":";
    // Vectors of records are broken up here; other vectors, such as lists of numbers, fall through
    // to the last branch and stay on one line.
    if constexpr (Json::detail::IsVector<F>::value) {
      if constexpr (Json::detail::Record<typename F::value_type>) {
        out += "[";
        for (std::size_t i = 0; i < field.size(); ++i) out += (i ? ",\n" : "\n") + Json::Write(field[i]);
        out += "\n]";
        return;
      }
    }
    if constexpr (Json::detail::Record<F>) {
      out += "{";
      LineWriter inner{out};
      // Visit is called on a non-const object, hence the cast; the writer takes each field by
      // const reference and changes nothing.
      const_cast<F&>(field).Visit(inner);
      out += "\n}";
    } else {
      out += Json::Write(field);
    }
  }
};

}  // namespace

CityData GenerateCity(std::uint32_t seed) {
  Generator g(seed);
  g.city.version = CityData::kVersion;
  g.city.laneWidth = kLane;
  g.city.pavementWidth = kPavement;
  g.city.stopLine = kStopLine;
  // Holds "building" and "wall" plus the six kinds that AddProp is called with. Nothing ties the
  // two together, so a new prop kind has to be added here by hand.
  g.city.engel = {"building", "wall", "lamp", "tree", "bench", "bin", "cone", "fountain"};
  for (const Facade& f : kFacades) g.city.facades.push_back({f.name, f.style, {f.r, f.g, f.b}});
  // The order is fixed by the data: Lanes and Blocks need the road lines, Buildings needs the
  // blocks, Stops needs the lanes, and Props needs blocks, avenues and stops.
  g.Roads();
  g.Lanes();
  g.Blocks();
  g.Buildings();
  g.Stops();
  g.Props();
  // A member of a local object isn't moved automatically on return, so without std::move the whole
  // city would be copied.
  return std::move(g.city);
}

std::string CityJson(const CityData& city) {
  std::string out = "{";
  LineWriter writer{out};
  const_cast<CityData&>(city).Visit(writer);
  out += "\n}\n";
  return out;
}
