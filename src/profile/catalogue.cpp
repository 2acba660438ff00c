/*
 * Loads the catalogue's JSON files into one Catalogue and accepts it only when the records agree
 * with each other. Load reads file after file and stops at the first that fails, then runs Check,
 * which gathers every broken rule instead of stopping. Many records are parallel lists matched by
 * index, so most rules compare lengths across files. Shipped keeps one checked copy for the whole
 * run and ends the program when there is none.
 */
#include "profile/catalogue.h"

#include <cstdlib>
#include <set>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/storage/storage.h"
#include "profile/constants.h"

namespace {

// Colours are written as [r, g, b, a] arrays in the files.
struct ColorFile {
  // The inner lists may have any length here, so ReadColors can report a colour with too few or
  // too many numbers.
  std::vector<std::vector<float>> colors;
  template <class V> void Visit(V& v) { v("colors", colors); }
};

template <class T>
bool ReadRecord(const std::string& folder, const char* file, T& record, std::string* error) {
  return Json::ReadFile(folder + "/" + file, record, error);
}

// Appends to out as it goes, so a bad colour leaves the earlier ones in it; Load then throws the
// whole catalogue away.
bool ReadColors(const std::string& folder, const char* file, ColorData& out, std::string* error) {
  ColorFile raw;
  if (!ReadRecord(folder, file, raw, error)) return false;
  for (size_t i = 0; i < raw.colors.size(); ++i) {
    const auto& c = raw.colors[i];
    bool inRange = c.size() == 4;
    // A NaN fails both comparisons, so it is refused like a number outside the range.
    for (float f : c) inRange = inRange && f >= 0.f && f <= 1.f;
    if (!inRange) {
      *error = std::string(file) + ": colour " + std::to_string(i) + " must be four numbers from 0 to 1";
      return false;
    }
    out.colors.push_back({c[0], c[1], c[2], c[3]});
  }
  return true;
}

std::string Count(size_t n, const char* what) { return std::to_string(n) + " " + what; }

}  // namespace

std::optional<Catalogue> Catalogue::Load(std::string* error, const std::string& folderIn) {
  const std::string folder = folderIn.empty() ? Paths::ContentPath("catalogue") : folderIn;
  Catalogue c;
  // The readers write through their error pointer, so they get a local string even when the caller
  // passed null.
  std::string err;
  // The && chain stops at the first file that fails, so err describes that file and the later ones
  // are not opened.
  const bool ok = ReadRecord(folder, "levels.json", c.levelData, &err) &&
                  ReadRecord(folder, "player_cars.json", c.playerCars, &err) &&
                  ReadRecord(folder, "characters.json", c.charData, &err) &&
                  ReadRecord(folder, "rims.json", c.rimData, &err) &&
                  ReadColors(folder, "body_colors.json", c.carColorData, &err) &&
                  ReadColors(folder, "window_colors.json", c.windowColorData, &err) &&
                  ReadRecord(folder, "wraps.json", c.wrapData, &err) &&
                  ReadRecord(folder, "prices.json", c.priceData, &err) &&
                  ReadRecord(folder, "tasks.json", c.taskData, &err) &&
                  ReadRecord(folder, "decal_categories.json", c.categoryData, &err) &&
                  ReadRecord(folder, "car_datas.json", c.carDatas, &err);
  if (!ok) {
    if (error) *error = err;
    return std::nullopt;
  }
  // Runs only once every file is read, because the rules compare one file with another; the
  // messages are joined one per line.
  if (auto problems = c.Check(); !problems.empty()) {
    if (error) {
      *error = problems.front();
      for (size_t i = 1; i < problems.size(); ++i) *error += "\n" + problems[i];
    }
    return std::nullopt;
  }
  return c;
}

std::vector<std::string> Catalogue::Check() const {
  std::vector<std::string> out;
  auto fail = [&](std::string s) { out.push_back(std::move(s)); };
  const size_t cars = playerCars.cars.size();

  if (cars == 0) fail("player_cars.json: there must be at least one car");
  if (carDatas.carDataSlots.size() != cars)
    fail("car_datas.json: carDataSlots has " + Count(carDatas.carDataSlots.size(), "entries") + "; player_cars.json has " +
         Count(cars, "cars") + " and both need one entry per car");
  // Without the cars > 0 test, cars - 1 would wrap round to a huge unsigned number. Five cars need
  // four prices, for cars 1 to 4.
  if (cars > 0 && priceData.carPrices.size() != cars - 1)
    fail("prices.json: carPrices has " + Count(priceData.carPrices.size(), "entries") + "; it needs one fewer than the " +
         Count(cars, "cars") + " (car 0 has no price)");

  // One row per part kind. The member pointers pick that kind's flag list and selected index out
  // of any CarDataSlots, so a single loop checks all four kinds.
  struct Kind {
    const char* name;
    size_t catalogue;
    const char* catalogueFile;
    size_t prices;
    size_t minimum;
    std::vector<bool> CarDataSlots::*flags;
    std::int32_t CarDataSlots::*selected;
  };
  // The minimums match the number of flags per kind that SaveManager restores from a save; change
  // them together.
  const Kind kinds[] = {
      {"rims", rimData.objs.size(), "rims.json", priceData.rims.size(), 10, &CarDataSlots::rims, &CarDataSlots::rimIndex},
      {"carColors", carColorData.colors.size(), "body_colors.json", priceData.carColors.size(), 8,
       &CarDataSlots::carColors, &CarDataSlots::carColorIndex},
      {"windows", windowColorData.colors.size(), "window_colors.json", priceData.windows.size(), 8,
       &CarDataSlots::windows, &CarDataSlots::windowIndex},
      {"wraps", wrapData.wraps.size(), "wraps.json", priceData.wraps.size(), 10, &CarDataSlots::wraps,
       &CarDataSlots::wrapIndex},
  };
  for (const Kind& k : kinds) {
    if (k.catalogue < k.minimum)
      fail(std::string(k.catalogueFile) + ": needs at least " + std::to_string(k.minimum) + " entries, has " +
           std::to_string(k.catalogue));
    if (k.prices != k.catalogue)
      fail(std::string("prices.json: ") + k.name + " has " + Count(k.prices, "prices") + " but " + k.catalogueFile +
           " has " + Count(k.catalogue, "entries"));
    // Walks the slots that exist rather than the car count, since a mismatch between the two was
    // only recorded above.
    for (size_t i = 0; i < carDatas.carDataSlots.size(); ++i) {
      const CarDataSlots& car = carDatas.carDataSlots[i];
      const size_t flags = (car.*k.flags).size();
      if (flags != k.catalogue)
        fail("car_datas.json: car " + std::to_string(i) + " has " + Count(flags, "") + k.name + " flags but " +
             k.catalogueFile + " has " + Count(k.catalogue, "entries"));
      const std::int32_t sel = car.*k.selected;
      // The order matters: a negative index is caught before the cast makes it huge, and the range
      // before the flag is read. With 10 flags, index 9 passes if owned, while 10 and -1 fail.
      if (sel < 0 || static_cast<size_t>(sel) >= flags || !(car.*k.flags)[sel])
        fail("car_datas.json: car " + std::to_string(i) + " selects " + k.name + " " + std::to_string(sel) +
             ", which it does not own");
    }
  }

  if (levelData.levels.size() < 30)
    fail("levels.json: needs at least 30 levels, has " + std::to_string(levelData.levels.size()));
  for (size_t i = 0; i < levelData.levels.size(); ++i) {
    const Level& l = levelData.levels[i];
    // Levels are numbered from 1 in the messages, unlike cars, wraps and categories: the first
    // entry is "level 1".
    const std::string at = "levels.json: level " + std::to_string(i + 1);
    if (l.levelPrefab.empty()) fail(at + " has no levelPrefab");
    // Written as a negated test so that a NaN time fails too, which a plain <= 0 would let
    // through.
    if (!(l.levelTime > 0) || !(l.levelTimeMax > 0)) fail(at + " needs positive levelTime and levelTimeMax");
    if (l.charIndex < 0 || static_cast<size_t>(l.charIndex) >= charData.chars.size())
      fail(at + " has charIndex " + std::to_string(l.charIndex) + " but characters.json has " +
           Count(charData.chars.size(), "passengers"));
    if (l.levelBonus < 0) fail(at + " has a negative levelBonus");
  }

  // Filled by the loop below and read again for the required tasks, so that check has to come
  // after it.
  std::set<std::string> ids;
  for (const Task& t : taskData.tasks) {
    // A task's id is its preference key: one named like a setting would overwrite it.
    if (t.langId.empty()) fail("tasks.json: a task has an empty langId");
    for (const char* key : Constants::SETTINGS_KEYS)
      if (t.langId == key) fail("tasks.json: langId \"" + t.langId + "\" is a settings key");
    // insert reports false in second when the id is already in the set.
    if (!ids.insert(t.langId).second) fail("tasks.json: langId \"" + t.langId + "\" is used twice");
  }

  // Every wrap texture is a file of the content (entry 0, no wrap, is never shown).
  for (size_t i = 1; i < wrapData.wraps.size(); ++i)
    if (!Files::Exists(Paths::ContentPath(wrapData.wraps[i])))
      fail("wraps.json: wrap " + std::to_string(i) + " is \"" + wrapData.wraps[i] + "\", which is not in the content");
  for (const char* required : {"buynewcar", "level10", "level30"})
    if (!ids.count(required)) fail(std::string("tasks.json: the task \"") + required + "\" is missing");

  // A category's stored index must equal its place in the list, so reordering the file means
  // renumbering it.
  for (size_t k = 0; k < categoryData.categories.size(); ++k)
    if (categoryData.categories[k].index != static_cast<std::int32_t>(k))
      fail("decal_categories.json: category " + std::to_string(k) + " has index " +
           std::to_string(categoryData.categories[k].index));
  return out;
}

const Catalogue& Catalogue::Shipped() {
  // A static local is initialised once, on the first call; later calls return the same object.
  // Aborting here means a caller never receives an unchecked catalogue.
  static const Catalogue shipped = [] {
    std::string error;
    auto c = Load(&error);
    if (!c) {
      Log::Error("The game's catalogue is broken: " + error);
      std::abort();
    }
    return *c;
  }();
  return shipped;
}
