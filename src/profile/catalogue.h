#pragma once
// Catalogue records: authored content shipped with the game and never written at run time.
// Template fields hold the registered name of a template; textures and sprites hold content paths.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "profile/game_data.h"

struct Level {
  std::string levelPrefab;  // the course template, with its four position markers
  float levelTime = 0;      // time limit at bonus multiplier 1, seconds
  float levelTimeMax = 0;   // time limit at bonus multiplier 3; multiplier 2 takes the mean
  std::int32_t charIndex = 0;
  std::int32_t levelBonus = 0;
  template <class V> void Visit(V& v) {
    v("levelPrefab", levelPrefab);
    v("levelTime", levelTime);
    v("levelTimeMax", levelTimeMax);
    v("charIndex", charIndex);
    v("levelBonus", levelBonus);
  }
};

struct LevelData {
  std::vector<Level> levels;
  template <class V> void Visit(V& v) { v("levels", levels); }
};

struct PlayerCars {
  std::vector<std::string> cars;  // drivable car templates, by car index
  template <class V> void Visit(V& v) { v("cars", cars); }
};

struct CharacterData {
  std::vector<std::string> chars;  // passenger templates
  template <class V> void Visit(V& v) { v("chars", chars); }
};

struct CarObjectData {
  std::vector<std::string> objs;  // rim templates, by rim index
  template <class V> void Visit(V& v) { v("objs", objs); }
};

struct ColorData {
  std::vector<Color> colors;
};

struct WrapData {
  std::vector<std::string> wraps;  // wrap textures; entry 0 is never shown
  template <class V> void Visit(V& v) { v("wraps", wraps); }
};

struct Prices {
  std::vector<std::int32_t> carPrices;  // car k costs carPrices[k - 1]
  std::vector<std::int32_t> carColors;
  std::vector<std::int32_t> wraps;
  std::vector<std::int32_t> windows;
  std::vector<std::int32_t> rims;
  template <class V> void Visit(V& v) {
    v("carPrices", carPrices);
    v("carColors", carColors);
    v("wraps", wraps);
    v("windows", windows);
    v("rims", rims);
  }
};

struct Task {
  std::string langId;  // identifier, preference key (1 = done) and localization key
  std::int32_t reward = 0;
  template <class V> void Visit(V& v) {
    v("langId", langId);
    v("reward", reward);
  }
};

struct TaskData {
  std::vector<Task> tasks;
  template <class V> void Visit(V& v) { v("tasks", tasks); }
};

namespace DecalSystem {
struct DecalCategory {
  std::string name;
  std::int32_t index = 0;  // its position in DecalCategoryData::categories
  std::int32_t price = 0;
  bool isColor = false;
  std::vector<std::string> thumbnails;  // thumbnail i stands for image name + "/" + i + ".png"
  template <class V> void Visit(V& v) {
    v("name", name);
    v("index", index);
    v("price", price);
    v("isColor", isColor);
    v("thumbnails", thumbnails);
  }
};
struct DecalCategorySimple {
  std::string name;
  template <class V> void Visit(V& v) { v("name", name); }
};
}  // namespace DecalSystem

struct DecalCategoryData {
  std::vector<DecalSystem::DecalCategory> categories;
  template <class V> void Visit(V& v) { v("categories", categories); }
};

struct DecalCategorySimpleData {
  std::vector<DecalSystem::DecalCategorySimple> categories;
  template <class V> void Visit(V& v) { v("categories", categories); }
};

// Every catalogue record of the game, loaded from content/catalogue/ and checked.
struct Catalogue {
  LevelData levelData;
  PlayerCars playerCars;
  CharacterData charData;
  CarObjectData rimData;
  ColorData carColorData;
  ColorData windowColorData;
  WrapData wrapData;
  Prices priceData;
  TaskData taskData;
  DecalCategoryData categoryData;
  CarDatas carDatas;  // the authored state of a new player

  // Reads every file of `folder` (default: the content catalogue folder) and checks the length
  // rules; nullopt with a message naming the file and the rule when anything is wrong.
  static std::optional<Catalogue> Load(std::string* error, const std::string& folder = "");
  // The length rules; an empty list when all hold.
  std::vector<std::string> Check() const;

  // The shipped catalogue, loaded on first use; a broken catalogue is a fatal content error.
  static const Catalogue& Shipped();
};
