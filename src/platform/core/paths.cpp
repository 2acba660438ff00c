/*
 * Builds folder and file paths on demand from an in-process override, environment variables and
 * fixed fallbacks, reading the environment afresh on each call so a changed variable takes effect
 * at once.
 */
#include "platform/core/paths.h"

#include <cstdlib>
#include <utility>

namespace Paths {

namespace {

std::string& Override() {
  static std::string dir;
  return dir;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Keeps a lone "/" so that the root folder does not turn into an empty path: "/a//" becomes "/a",
// "/" stays.
std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string Join(std::string base, std::string_view relative) {
  if (relative.empty()) return base;
  // An empty base gets no slash, which would turn a relative path into an absolute one.
  if (!base.empty() && base.back() != '/') base += '/';
  base += relative;
  return base;
}

}  // namespace

std::string PersistentDataPath() {
  if (!Override().empty()) return Override();
  if (std::string dir = Env("CITYTAXI_DATA_DIR"); !dir.empty()) return WithoutTrailingSlash(dir);
  // The base directory rules ignore a relative XDG_DATA_HOME.
  if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
    return Join(WithoutTrailingSlash(xdg), "citytaxi");
  if (std::string home = Env("HOME"); !home.empty())
    return Join(WithoutTrailingSlash(home), ".local/share/citytaxi");
  return "citytaxi";
}

// An empty string passes through the trimming unchanged, and PersistentDataPath reads it as no
// override.
void SetPersistentDataPath(std::string dir) { Override() = WithoutTrailingSlash(std::move(dir)); }

std::string ContentPath(std::string_view relative) {
  std::string base = Env("GAME_CONTENT_DIR");
  if (base.empty()) base = GAME_DEFAULT_CONTENT_DIR;
  return Join(std::move(base), relative);
}

}  // namespace Paths
