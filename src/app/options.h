#pragma once
// The game's command line.
#include <optional>
#include <string>
#include <vector>

struct Options {
  bool headless = false;
  int frames = -1;  // -1: run until asked to stop
  int level = -1;   // -1: start in the menu
  bool autoplay = false;
  bool events = false;
  std::string screenshot;
  std::string dataDir;
  std::string language;
  int width = 1280, height = 720;
  bool help = false;
};

// Parses argv[1..]; nullopt with a one-line message in *error for a bad command line.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);
// The text of --help.
std::string OptionsHelp(const std::string& program);
