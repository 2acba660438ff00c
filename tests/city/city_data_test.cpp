/*
 * Checks the shipped city in two stages. The first tests compare its file with what the generator
 * makes and feed broken files to the loader. The rest share one fixture, which loads the city and
 * then builds the lane graph from its lanes, once for the whole suite. They check counts, how
 * lanes link up, and where buildings, props, stops and walls lie relative to roads and blocks.
 * Because the city and graph are shared, a test that changed them would affect those run after it.
 */
#include "city/city_data.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "city_generator.h"
#include "support/headless_engine.h"

namespace {

std::string ShippedPath() { return std::string(GAME_CONTENT_DIR) + "/city/city.json"; }

TEST(CityDataTest, ShippedCityIsWhatTheGeneratorMakesFromItsSeed) {
  // Binary mode keeps line endings untranslated, so the comparison sees the file's real bytes. A
  // file that can't be opened leaves the text empty.
  std::ifstream file(ShippedPath(), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_TRUE(text.str() == CityJson(GenerateCity(kShippedCitySeed)))
      << "content/city/city.json is stale: regenerate it with citygen";
  // Another seed must give other text, or the check above would also pass with a generator that
  // ignores its seed.
  EXPECT_TRUE(CityJson(GenerateCity(5)) != text.str());
}

TEST(CityDataTest, LoadRejectsBrokenFiles) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // The expected text is a fragment of the loader's message that points at the faulty item. The
  // building case defines facade 0, so the block index is what fails: 3 points past a file that
  // lists no blocks.
  const Case cases[] = {
      {R"({"version":2})", "version 2, expected 1"},
      {R"({"version":1,"facades":[{"name":"a","style":"brick","color":[1,1,1]}],
           "buildings":[{"b":3,"f":0,"x":0,"z":0,"w":5,"d":5,"y":0,"h":9}]})", "building 0 has a bad block"},
      {R"({"version":1,"facades":[{"name":"odd","style":"brick","color":[1,1]}]})", "\"odd\" needs three colour"},
      {R"({"version":1,"junctions":[{"x":0,"z":0,"in":[4],"out":[]}]})", "junction 0 names node 4"},
      {R"({"version":1,"stops":[{"id":"s1","edge":2}]})", "stop \"s1\" is on no edge"},
      {R"({"version":1,"blocks":"many"})", "blocks"},
  };
  TempDataDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/city.json";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the loader opens the path. Each case overwrites the file of the one before.
    std::ofstream(path) << c.json;
    CityData city;
    std::string error;
    EXPECT_FALSE(LoadCityData(path, city, &error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

class ShippedCityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(LoadCityData(ShippedPath(), city_, &error)) << error;
    ASSERT_TRUE(graph_.Build(city_.lanes, &error)) << error;
  }
  // The margin shrinks the block on all four sides and the comparisons are strict: in a block from
  // 0 to 60 with margin 1, x = 1 is outside and x = 1.5 can be inside.
  static bool InsideBlock(float x, float z, float margin) {
    for (const CityBlock& b : city_.blocks)
      if (x > b.x0 + margin && x < b.x1 - margin && z > b.z0 + margin && z < b.z1 - margin) return true;
    return false;
  }
  static inline CityData city_;
  static inline LaneGraph graph_;
};

TEST_F(ShippedCityTest, IsACityOfItsSize) {
  EXPECT_EQ(city_.roadsX.size(), 7u);
  EXPECT_EQ(city_.roadsZ.size(), 7u);
  for (const auto* roads : {&city_.roadsX, &city_.roadsZ})
    for (std::size_t i = 1; i < roads->size(); ++i) {
      const float block = (*roads)[i] - (*roads)[i - 1] - city_.roadWidth();
      EXPECT_GE(block, 60.f);
      EXPECT_LE(block, 80.f);
    }
  EXPECT_GE(city_.buildings.size(), 600u);
  EXPECT_GE(city_.stops.size(), 200u);
  std::set<std::string> kinds, ids;
  for (const CityProp& p : city_.props) kinds.insert(p.kind);
  // Comparing whole sets fails on an unexpected kind as well as on a missing one.
  EXPECT_EQ(kinds, (std::set<std::string>{"bench", "bin", "cone", "fountain", "lamp", "tree"}));
  for (const CityStop& s : city_.stops) EXPECT_TRUE(ids.insert(s.id).second) << s.id;
  std::set<std::string> styles;
  std::set<int> heights;
  for (const CityBuilding& b : city_.buildings) {
    styles.insert(city_.facades[b.facade].style);
    // The cast comes before the division, so this is whole-number division: a top at 23.7 becomes
    // 23 and lands in band 4. Buildings must therefore reach eight different five-unit bands, not
    // just eight different heights.
    heights.insert(static_cast<int>(b.y + b.h) / 5);
  }
  EXPECT_EQ(styles.size(), 6u);
  EXPECT_GE(heights.size(), 8u);
}

TEST_F(ShippedCityTest, EveryLaneLeadsOnAndEveryLaneIsReachable) {
  for (int e = 0; e < graph_.edgeCount(); ++e) EXPECT_FALSE(graph_.Outgoing(graph_.To(e)).empty()) << "edge " << e;
  for (std::size_t j = 0; j < city_.junctions.size(); ++j) {
    const CityJunction& junction = city_.junctions[j];
    const std::set<int> outs(junction.out.begin(), junction.out.end());
    for (int in : junction.in) {
      std::set<LaneTurn> turns;
      for (int e : graph_.Outgoing(in)) {
        EXPECT_EQ(graph_.Junction(e), static_cast<int>(j));
        EXPECT_TRUE(outs.count(graph_.To(e))) << "junction " << j;
        turns.insert(graph_.Turn(e));
      }
      // Each way in offers every way on except back: four ways in give three turns, a T-junction
      // gives two. The set counts a repeated turn once, so a second right turn can't stand in for
      // a missing left.
      EXPECT_EQ(turns.size(), junction.in.size() - 1) << "junction " << j << " node " << in;
    }
  }
  // From any lane a car can reach any other: forwards from edge 0 and backwards to it.
  for (bool forwards : {true, false}) {
    // These two searches cover every pair of lanes, since a trip from any lane to any other can go
    // by way of edge 0.
    std::vector<bool> seen(graph_.edgeCount(), false);
    std::vector<int> todo{0};
    seen[0] = true;
    while (!todo.empty()) {
      const int e = todo.back();
      todo.pop_back();
      for (int n = 0; n < graph_.edgeCount(); ++n) {
        const bool linked = forwards ? graph_.From(n) == graph_.To(e) : graph_.To(n) == graph_.From(e);
        // Marking an edge as it is pushed lets it enter the list only once, which is what ends the
        // loop on a graph full of cycles.
        if (linked && !seen[n]) seen[n] = true, todo.push_back(n);
      }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), graph_.edgeCount());
  }
}

TEST_F(ShippedCityTest, TrafficKeepsRightAndTurnsAreNamedForTheirWay) {
  const float half = city_.laneWidth * 0.5f;
  for (int e = 0; e < graph_.edgeCount(); ++e) {
    const Vector3 in = graph_.DirectionAt(e, 0.f), out = graph_.DirectionAt(e, graph_.Length(e));
    const float angle = Vector3::SignedAngle(in, out, Vector3::up);
    switch (graph_.Turn(e)) {
      case LaneTurn::Lane:
      case LaneTurn::Straight: EXPECT_NEAR(angle, 0.f, 0.5f) << "edge " << e; break;
      case LaneTurn::Right: EXPECT_NEAR(angle, 90.f, 0.5f) << "edge " << e; break;
      case LaneTurn::Left: EXPECT_NEAR(angle, -90.f, 0.5f) << "edge " << e; break;
    }
    if (graph_.Turn(e) != LaneTurn::Lane) continue;
    // The lane's centre lies half a lane right of the road's centre line.
    const Vector3 p = graph_.PointAt(e, graph_.Length(e) * 0.5f);
    // The heading turned a quarter to the right: (0, 0, 1) gives (1, 0, 0).
    const Vector3 right{in.z, 0, -in.x};
    const auto& lines = Mathf::Abs(in.z) > 0.5f ? city_.roadsX : city_.roadsZ;
    float offset = Mathf::Infinity;
    for (float line : lines) {
      // The distance is signed and the nearest line wins. With a line at x = 0 and lanes 4 wide, a
      // lane heading +z at x = 2 gives +2, and so does one heading -z at x = -2. Traffic on the
      // left would give -2 and fail.
      const float d = Vector3::Dot(p - (Mathf::Abs(in.z) > 0.5f ? Vector3{line, 0, 0} : Vector3{0, 0, line}), right);
      if (Mathf::Abs(d) < Mathf::Abs(offset)) offset = d;
    }
    EXPECT_NEAR(offset, half, 0.01f) << "edge " << e;
  }
}

TEST_F(ShippedCityTest, BuildingsAndPropsKeepOffTheRoads) {
  // Roads with their pavements, as rectangles.
  const float road = city_.laneWidth, walk = road + city_.pavementWidth;
  const float x0 = city_.roadsX.front() - road, x1 = city_.roadsX.back() + road;
  const float z0 = city_.roadsZ.front() - road, z1 = city_.roadsZ.back() + road;
  // Tells whether a rectangle overlaps a band of half-width `reach` around any road line. The
  // bands end at the outer edges of the outermost roads, so ground beyond them doesn't count as
  // road.
  auto onRoad = [&](float minX, float minZ, float maxX, float maxZ, float reach) {
    reach -= 0.02f;  // centres and sizes are rounded to centimetres
    for (float x : city_.roadsX)
      if (minX < x + reach && maxX > x - reach && maxZ > z0 && minZ < z1) return true;
    for (float z : city_.roadsZ)
      if (minZ < z + reach && maxZ > z - reach && maxX > x0 && minX < x1) return true;
    return false;
  };
  for (std::size_t i = 0; i < city_.buildings.size(); ++i) {
    const CityBuilding& b = city_.buildings[i];
    EXPECT_FALSE(onRoad(b.x - b.w / 2, b.z - b.d / 2, b.x + b.w / 2, b.z + b.d / 2, walk)) << "building " << i;
    const CityBlock& blk = city_.blocks[b.block];
    const float cm = 0.02f;
    EXPECT_TRUE(b.x - b.w / 2 > blk.x0 - cm && b.x + b.w / 2 < blk.x1 + cm && b.z - b.d / 2 > blk.z0 - cm &&
                b.z + b.d / 2 < blk.z1 + cm)
        << "building " << i << " leaves its block";
  }
  for (std::size_t i = 0; i < city_.props.size(); ++i) {
    const CityProp& p = city_.props[i];
    // Only the carriageway is barred here, unlike for buildings, because props may stand on the
    // pavement. Each counts as a square 0.6 across.
    EXPECT_FALSE(onRoad(p.x - 0.3f, p.z - 0.3f, p.x + 0.3f, p.z + 0.3f, road)) << p.kind << " " << i;
    EXPECT_TRUE(InsideBlock(p.x, p.z, 0.3f)) << p.kind << " " << i;
  }
}

TEST_F(ShippedCityTest, StoppingSpotsLieInTheirLanesBesideAClearPavement) {
  const float carHalfWidth = 1.f;
  for (const CityStop& s : city_.stops) {
    // Fatal, because the checks below measure against a straight lane and mean nothing on a turn.
    ASSERT_EQ(graph_.Turn(s.edge), LaneTurn::Lane) << s.id;
    const Vector3 spot{s.x, 0, s.z}, lane = graph_.PointAt(s.edge, s.s);
    // A car standing there stays in its lane, on its right-hand side.
    EXPECT_LE(Vector3::Distance(spot, lane), city_.laneWidth * 0.5f - carHalfWidth) << s.id;
    const Vector3 heading = graph_.DirectionAt(s.edge, s.s);
    EXPECT_NEAR(Vector3::Angle(Quaternion::Euler(0, s.yaw, 0) * Vector3::forward, heading), 0.f, 0.5f) << s.id;
    // A positive dot product with the lane's right-hand direction puts the spot on the pavement
    // side of the lane's centre.
    EXPECT_GT(Vector3::Dot(spot - lane, Vector3{heading.z, 0, -heading.x}), 0.f) << s.id;
    EXPECT_GT(s.s, 10.f) << s.id;
    EXPECT_LT(s.s, graph_.Length(s.edge) - 10.f) << s.id;
    // The passenger waits on the pavement, clear of furniture and buildings.
    EXPECT_TRUE(InsideBlock(s.px, s.pz, 1.f)) << s.id;
    for (const CityProp& p : city_.props) EXPECT_GT(Vector2::Distance({p.x, p.z}, {s.px, s.pz}), 2.f) << s.id;
    for (const CityBuilding& b : city_.buildings)
      EXPECT_FALSE(Mathf::Abs(s.px - b.x) < b.w / 2 && Mathf::Abs(s.pz - b.z) < b.d / 2) << s.id;
  }
}

TEST_F(ShippedCityTest, WallsCloseTheCityAllRound) {
  for (const CityWall& w : city_.walls) EXPECT_GE(w.h, 3.f);
  // Every side of the city is covered along its whole length by one wall.
  const struct {
    bool alongX;
    float at;
  } sides[] = {{true, city_.minZ}, {true, city_.maxZ}, {false, city_.minX}, {false, city_.maxX}};
  for (const auto& side : sides) {
    bool closed = false;
    // A wall closes a side when one face lies on the border, so its centre is half its thickness
    // away, inside or outside: for a border at 100 and a wall 2 thick, 99 or 101. Two shorter
    // walls that meet midway don't count.
    for (const CityWall& w : city_.walls) {
      if (side.alongX)
        closed |= Mathf::Abs(Mathf::Abs(w.z - side.at) - w.d / 2) < 1e-3f && w.x - w.w / 2 <= city_.minX &&
                  w.x + w.w / 2 >= city_.maxX;
      else
        closed |= Mathf::Abs(Mathf::Abs(w.x - side.at) - w.w / 2) < 1e-3f && w.z - w.d / 2 <= city_.minZ &&
                  w.z + w.d / 2 >= city_.maxZ;
    }
    EXPECT_TRUE(closed) << (side.alongX ? "z " : "x ") << side.at;
  }
  for (const CityBlock& b : city_.blocks)
    EXPECT_TRUE(b.x0 >= city_.minX && b.x1 <= city_.maxX && b.z0 >= city_.minZ && b.z1 <= city_.maxZ);
}

}  // namespace
