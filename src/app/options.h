#pragma once
// The game's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Options {
  bool headless = false;
  bool gles = false;  // an OpenGL ES 3.0 context, as on phones
  int frames = -1;  // -1: run until asked to stop
  int level = -1;   // -1: start in the menu
  bool autoplay = false;
  bool shop = false;  // the autopilot spends its winnings in the garage
  bool events = false;
  bool drive = false;  // free drive in the city instead of the start scene
  bool rig = false;    // the hover test rig instead of the start scene
  bool noRender = false;  // skip drawing; no context unless --screenshot or --input asks for frames
  std::string then;       // after a level's result: "next", "menu" or "restart"
  std::string screenshot;
  std::string dataDir;
  std::string language;
  std::string input;      // a script of timed input steps (see ScriptHelp)
  std::optional<std::uint32_t> seed;  // seeds every random draw; none: from the device
  std::string importDesign;  // a decal design's share code, saved as --car's design at start
  int car = -1;              // the car --import-design is for (-1: the player's car)
  bool decalDemo = false;    // decorate the player's car in the decal editor, save, quit
  int width = 1280, height = 720;
  float renderScale = 0;  // the 3D scene's render scale (0.25..1); 0: the player's setting
  bool help = false;
};

// Parses argv[1..]; nullopt with a one-line message in *error for a bad command line.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);
// The text of --help.
std::string OptionsHelp(const std::string& program);
