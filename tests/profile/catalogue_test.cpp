/*
 * Checks that the shipped catalogue loads with the expected number of entries, and that a
 * catalogue with one broken file is refused with an error that names the cause. The broken cases
 * go through LoadWith, which works on a fresh temporary copy, so they neither change the shipped
 * content nor affect each other.
 */
#include "profile/catalogue.h"

#include <filesystem>
#include <fstream>

#include "support/headless_engine.h"

namespace {

TEST(CatalogueTest, ShippedCatalogueKeepsEveryLengthRule) {
  std::string error;
  auto c = Catalogue::Load(&error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->playerCars.cars.size(), 9u);
  EXPECT_EQ(c->priceData.carPrices.size(), 8u);
  EXPECT_GE(c->levelData.levels.size(), 30u);
  // The first car is open from the start and the rest are locked.
  EXPECT_TRUE(c->carDatas.carDataSlots[0].isCarUnlocked);
  for (size_t i = 1; i < c->carDatas.carDataSlots.size(); ++i) EXPECT_FALSE(c->carDatas.carDataSlots[i].isCarUnlocked);
  EXPECT_EQ(c->carColorData.colors.size(), 8u);
  EXPECT_EQ(c->windowColorData.colors.size(), 8u);
  EXPECT_EQ(c->wrapData.wraps.size(), 10u);
  EXPECT_TRUE(c->wrapData.wraps[0].empty());  // wrap 0 means no wrap
}

// Copies the shipped catalogue, lets the test break one file, and reports the load error.
std::string LoadWith(const std::string& file, const std::string& json) {
  TempDataDir dir;
  std::filesystem::copy(std::string(GAME_CONTENT_DIR) + "/catalogue", dir.path() + "/catalogue");
  // Replaces the whole file. The unnamed stream closes at the end of the statement, so the text is
  // on disk before the load.
  std::ofstream(dir.path() + "/catalogue/" + file) << json;
  std::string error;
  EXPECT_FALSE(Catalogue::Load(&error, dir.path() + "/catalogue"));
  return error;
}

TEST(CatalogueTest, BrokenRulesNameTheFileAndTheRule) {
  struct Case {
    const char* file;
    const char* json;
    const char* expected;
  };
  // A row should break one rule only: in the first, carPrices has 3 entries while the other lists
  // keep their full length. Messages count wraps, colours and categories from 0 but levels from 1,
  // so the only level in the list is reported as level 1.
  const Case cases[] = {
      {"prices.json",
       R"({"carPrices":[1,2,3],"carColors":[0,0,0,0,0,0,0,0],"wraps":[0,0,0,0,0,0,0,0,0,0],"windows":[0,0,0,0,0,0,0,0],"rims":[0,0,0,0,0,0,0,0,0,0]})",
       "prices.json: carPrices has 3 entries"},
      {"rims.json", R"({"objs":["a","b"]})", "rims.json: needs at least 10"},
      {"levels.json", R"({"levels":[{"levelPrefab":"L","levelTime":60,"levelTimeMax":50,"charIndex":9,"levelBonus":1}]})",
       "levels.json: level 1 has charIndex 9"},
      {"tasks.json", R"({"tasks":[{"langId":"level10","reward":1},{"langId":"level10","reward":2}]})",
       "\"level10\" is used twice"},
      {"tasks.json", R"({"tasks":[{"langId":"level10","reward":1}]})", "\"buynewcar\" is missing"},
      {"tasks.json", R"({"tasks":[{"langId":"","reward":1}]})", "a task has an empty langId"},
      {"tasks.json", R"({"tasks":[{"langId":"sound","reward":1}]})", "langId \"sound\" is a settings key"},
      {"tasks.json", R"({"tasks":[{"langId":"defaultLanguage","reward":1}]})", "is a settings key"},
      {"wraps.json", R"({"wraps":["","textures/wraps/none.png","","","","","","","",""]})",
       "wrap 1 is \"textures/wraps/none.png\", which is not in the content"},
      {"body_colors.json", R"({"colors":[[1,0,0]]})", "body_colors.json: colour 0"},
      {"wraps.json", R"({"wraps":"none"})", "wraps.json"},
      {"decal_categories.json", R"({"categories":[{"name":"Basic","index":3}]})", "category 0 has index 3"},
  };
  for (const Case& c : cases) {
    std::string error = LoadWith(c.file, c.json);
    // Looks for a part of the message, so the wording around it may change.
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.file << ": " << error;
  }
}

}  // namespace
