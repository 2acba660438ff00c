/*
 * Turns the command line into an Options value in one pass from left to right, and holds the text
 * of --help. A plain flag sets a bool, while an option with a value takes the next argument and
 * checks it. The first argument that fails ends the parse with a message and no Options. A
 * repeated option overwrites its earlier value. Options are not compared with one another here:
 * main combines them, and reads defaults such as a negative frame count as "not given".
 */
#include "app/options.h"

#include "platform/core/culture.h"
#include "platform/render/render.h"

namespace {
// Accepts a whole number from minimum to one billion, a cap that fits an int, so the cast loses
// nothing. out is written on success only: with minimum 1, "0" returns false and out keeps its
// default.
bool ParseCount(const std::string& text, int minimum, int& out) {
  auto v = Parse::Integer(text);
  if (!v || *v < minimum || *v > 1'000'000'000) return false;
  out = static_cast<int>(*v);
  return true;
}
}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
  Options o;
  // Returns nullopt, which converts to the empty result of ParseOptions, so a branch can set the
  // message and leave in one statement.
  auto fail = [&](std::string message) {
    *error = std::move(message);
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop's own ++i then steps past both arguments. The next
    // argument is taken whatever it looks like: "--frames --gles" hands "--gles" to ParseCount as
    // the number. At the end of the list it returns false and leaves out alone.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      // Parsing goes on after --help, so a bad option later on the line still makes main print the
      // error instead of the help.
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--gles") {
      o.gles = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--shop") {
      o.shop = true;
    } else if (a == "--events") {
      o.events = true;
    } else if (a == "--rig") {
      o.rig = true;
    } else if (a == "--drive") {
      o.drive = true;
    } else if (a == "--decal-demo") {
      o.decalDemo = true;
    } else if (a == "--no-render") {
      o.noRender = true;
    } else if (a == "--then") {
      if (!value(o.then) || (o.then != "next" && o.then != "menu" && o.then != "restart"))
        return fail("--then needs next, menu or restart");
    } else if (a == "--frames") {
      // Zero is valid and makes main's loop run no frame. The open-ended default of -1 cannot be
      // typed, because the minimum here is 0.
      if (!value(v) || !ParseCount(v, 0, o.frames)) return fail("--frames needs a whole number of frames (0 or more)");
    } else if (a == "--level") {
      if (!value(v) || !ParseCount(v, 1, o.level)) return fail("--level needs a level number from 1");
    } else if (a == "--screenshot") {
      if (!value(o.screenshot) || o.screenshot.empty()) return fail("--screenshot needs a file path");
    } else if (a == "--seed") {
      std::optional<long long> n;
      // ParseCount would stop at one billion, so the seed has its own check. The upper bound is
      // the largest 32-bit unsigned value: 3000000000 passes, and the cast below keeps it whole.
      if (!value(v) || !(n = Parse::Integer(v)) || *n < 0 || *n > 4294967295LL)
        return fail("--seed needs a whole number from 0 to 4294967295");
      o.seed = static_cast<std::uint32_t>(*n);
    } else if (a == "--import-design") {
      if (!value(o.importDesign) || o.importDesign.empty()) return fail("--import-design needs a design code");
    } else if (a == "--car") {
      // ParseCount has already stored the number when it is compared with 8. A 9 does land in
      // o.car, but o is dropped when fail returns.
      if (!value(v) || !ParseCount(v, 0, o.car) || o.car > 8) return fail("--car needs a car index from 0 to 8");
    } else if (a == "--input") {
      if (!value(o.input) || o.input.empty()) return fail("--input needs a script file");
    } else if (a == "--data-dir") {
      if (!value(o.dataDir) || o.dataDir.empty()) return fail("--data-dir needs a folder");
    } else if (a == "--language") {
      if (!value(o.language)) return fail("--language needs a language name");
      static const char* names[] = {"English", "Turkish", "Spanish", "Portuguese", "German", "French"};
      bool known = false;
      // The match is exact, so "german" is refused, and so is an empty name. A new language has to
      // be added to this list, to the message below and to the help text.
      for (const char* n : names) known = known || o.language == n;
      if (!known) return fail("--language must be one of English, Turkish, Spanish, Portuguese, German, French");
    } else if (a == "--render-scale") {
      std::optional<float> f;
      // The test negates "inside the range" instead of asking for "outside", so NaN, which fails
      // both comparisons, is rejected too.
      if (!value(v) || !(f = Parse::FloatInvariant(v)) || !(*f >= Graphics::kMinRenderScale && *f <= 1.f))
        return fail("--render-scale needs a fraction from 0.25 to 1, for example 0.5");
      o.renderScale = *f;
    } else if (a == "--size") {
      auto x = v.npos;
      // The order matters: x must be found before either half is cut. For "1280x720" x is 4, so
      // the width is characters 0 to 3 and the height starts at 5. Both sides must lie between 16
      // and 8192.
      if (!value(v) || (x = v.find('x')) == v.npos || !ParseCount(v.substr(0, x), 16, o.width) ||
          !ParseCount(v.substr(x + 1), 16, o.height) || o.width > 8192 || o.height > 8192)
        return fail("--size needs WIDTHxHEIGHT, for example 1280x720");
    } else {
      return fail("unknown option " + a + " (see --help)");
    }
  }
  return o;
}

// Ranges, defaults and exit codes are repeated here as plain text. A changed check above, default
// in Options or status in main needs the same change here.
std::string OptionsHelp(const std::string& program) {
  return "Usage: " + program + " [options]\n"
         "  --headless          draw offscreen, with no window\n"
         "  --gles              render through OpenGL ES 3.0, as on phones\n"
         "  --frames N          stop after N frames\n"
         "  --level N           start level N instead of the menu\n"
         "  --autoplay          let the autopilot play\n"
         "  --drive             drive freely in the city with traffic\n"
         "  --rig               the test rig: a car hovering over the city, with its key help (F1)\n"
         "  --screenshot PATH   write the last frame as a PNG\n"
         "  --size WxH          frame size (default 1280x720)\n"
         "  --render-scale F    draw the 3D scene at F (0.25 to 1) of the frame's size, stretched to it;\n"
         "                      the UI stays sharp (default: the settings' choice, full size at first)\n"
         "  --data-dir DIR      keep the player's files in DIR\n"
         "  --language NAME     English, Turkish, Spanish, Portuguese, German or French\n"
         "  --events            print one JSON line per game event on standard output\n"
         "  --no-render         simulate without drawing and without an OpenGL context; with\n"
         "                      --screenshot or --input a context draws the frames looked at\n"
         "  --shop              with --autoplay: after a won level that pays for a car or a part, go\n"
         "                      to the menu, buy the next car or the cheapest part, select it, play on\n"
         "  --then WHAT         after the level ends, the autopilot presses menu or restart once,\n"
         "                      or next after every level for as long as --frames lasts\n"
         "  --seed N            seed every random draw with N, so a run can be repeated\n"
         "  --import-design CODE  save a decal design's share code as the design of --car N (0 to 8;\n"
         "                      the player's car without it) once the menu is up\n"
         "  --decal-demo        open the decal editor on the player's car, add a tinted decal on the\n"
         "                      right side and a flipped one on the left, leave (which saves), quit\n"
         "  --input FILE        play the steps of an input script (below); the run ends with it\n"
         "  --help              show this text\n"
         "Exit status: 0, 1 broken content or no display, 2 bad command line, 3 a failed input script step,\n"
         "4 a headless run in which a profile save failed.\n";
}
