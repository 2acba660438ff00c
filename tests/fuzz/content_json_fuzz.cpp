// Content files are text a designer edits by hand: whatever one holds, its loader must load it or
// refuse it with a message, never crash or hang. Each input is tried as each kind of content file
// the game reads as JSON, through the game's own loaders, in a private copy of the content folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "city/city_data.h"
#include "level/courses.h"
#include "platform/core/log.h"
#include "platform/localization/localization.h"
#include "platform/traffic/traffic.h"
#include "platform/ui/font.h"
#include "profile/catalogue.h"

namespace fs = std::filesystem;

namespace {

fs::path g_content;  // the private copy
std::vector<std::pair<fs::path, std::string>> g_catalogue;  // its files and their shipped text

void Check(bool ok) {
  if (!ok) std::abort();
}

void Write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RemoveCopy() {
  std::error_code ec;
  fs::remove_all(g_content, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log::SetEcho(false);
  const fs::path shm = "/dev/shm";
  const fs::path base = fs::is_directory(shm) ? shm : fs::temp_directory_path();
  g_content = base / ("content_json_fuzz-" + std::to_string(::getpid()));
  fs::create_directories(g_content / "catalogue");
  fs::create_directories(g_content / "ui");
  for (const auto& entry : fs::directory_iterator(fs::path(GAME_CONTENT_DIR) / "catalogue")) {
    const fs::path copy = g_content / "catalogue" / entry.path().filename();
    fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
    g_catalogue.emplace_back(copy, Read(copy));
  }
  std::atexit(RemoveCopy);
  setenv("GAME_CONTENT_DIR", g_content.c_str(), 1);
  unsetenv("GAME_FONT_DIR");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const fs::path input = g_content / "input.json";
  Write(input, text);
  std::string error;

  CityData city;
  if (LoadCityData(input.string(), city, &error)) {
    LaneGraph lanes;
    lanes.Build(city.lanes, &error);
  } else {
    Check(!error.empty());
  }

  error.clear();
  Tarvello::CourseSet courses;
  Check(Tarvello::LoadCourses(input.string(), courses, &error) || !error.empty());

  error.clear();
  LocalizationManager::Table table;
  Check(LocalizationManager::ReadTable(input.string(), table, &error) || !error.empty());

  Write(g_content / "ui" / "fonts.json", text);
  Font::DefaultPath(false);
  Font::DefaultPath(true);

  // One catalogue file, the others as shipped: loading all eleven costs more than the rest put
  // together, so the input's length picks which one it stands in for.
  const auto& slot = g_catalogue[size % g_catalogue.size()];
  Write(slot.first, text);
  error.clear();
  Check(Catalogue::Load(&error, (g_content / "catalogue").string()) || !error.empty());
  Write(slot.first, slot.second);
  return 0;
}
