// The command line: what each flag accepts and what it refuses.
#include <gtest/gtest.h>

#include "app/options.h"

namespace {

// 4294967295 is the largest value of 32 bits and is accepted; one more is refused, not wrapped
// round to 0.
TEST(Options, SeedTakesAnyThirtyTwoBitNumber) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::uint32_t> seed;  // nullopt with ok: no seed given
    bool ok;
  };
  const Case cases[] = {
      {{}, std::nullopt, true},
      {{"--seed", "0"}, 0u, true},
      {{"--seed", "42", "--level", "3"}, 42u, true},
      {{"--seed", "4294967295"}, 4294967295u, true},
      {{"--seed", "4294967296"}, std::nullopt, false},
      {{"--seed", "-1"}, std::nullopt, false},
      {{"--seed", "7x"}, std::nullopt, false},
      {{"--seed"}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto o = ParseOptions(c.args, &error);
    // The last argument is printed to tell the cases apart; back() may not be called on an empty
    // list, hence the check.
    ASSERT_EQ(o.has_value(), c.ok) << (c.args.empty() ? "" : c.args.back());
    if (o) {
      // Without the flag the seed must be empty rather than 0, since 0 is a seed one can ask for.
      EXPECT_EQ(o->seed, c.seed);
    } else {
      EXPECT_EQ(error, "--seed needs a whole number from 0 to 4294967295");
    }
  }
  EXPECT_NE(OptionsHelp("citytaxi").find("--seed N"), std::string::npos);
}

// Both ends of the range, 0.25 and 1, are accepted. "nan" needs its own case because every ordered
// comparison with it is false, so a plain test for too small or too large would let it pass.
TEST(Options, RenderScaleIsAFractionOfTheFrame) {
  const struct {
    std::vector<std::string> args;
    float scale;  // 0: the settings decide
    bool ok;
  } cases[] = {
      {{}, 0.f, true},
      {{"--render-scale", "0.5"}, 0.5f, true},
      {{"--render-scale", "1"}, 1.f, true},
      {{"--render-scale", "0.25"}, 0.25f, true},
      {{"--render-scale", "0.2"}, 0.f, false},
      {{"--render-scale", "1.5"}, 0.f, false},
      {{"--render-scale", "0,5"}, 0.f, false},
      {{"--render-scale", "nan"}, 0.f, false},
      {{"--render-scale"}, 0.f, false},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto o = ParseOptions(c.args, &error);
    ASSERT_EQ(o.has_value(), c.ok) << (c.args.empty() ? "" : c.args.back());
    // Exact comparison works because 0.25, 0.5 and 1 have exact binary values.
    if (o) EXPECT_EQ(o->renderScale, c.scale);
    else EXPECT_EQ(error, "--render-scale needs a fraction from 0.25 to 1, for example 0.5");
  }
}

}  // namespace
