// Writes the generated city: citygen [--seed N] OUTPUT (the shipped city is content/city/city.json).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "city_generator.h"

// Parses the command line, builds the city and its text in memory, and only then opens the output,
// so a usage error leaves an existing file untouched. Exits with 2 for bad usage and 1 for a
// failed write.
int main(int argc, char** argv) {
  std::uint32_t seed = kShippedCitySeed;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seed" && i + 1 < argc) {
      seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg.rfind("--", 0) == 0 || !out.empty()) {
      // Also reached by a trailing --seed without a value and by a second output path.
      std::fprintf(stderr, "usage: citygen [--seed N] OUTPUT\n");
      return 2;
    } else {
      out = arg;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: citygen [--seed N] OUTPUT\n");
    return 2;
  }
  const CityData city = GenerateCity(seed);
  const std::string text = CityJson(city);
  // Binary mode stops Windows from expanding newlines, keeping the file's size equal to
  // text.size().
  std::ofstream file(out, std::ios::binary);
  file << text;
  // A failed open also ends up here, since the stream stays in its failed state.
  if (!file.flush()) {
    std::fprintf(stderr, "citygen: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: seed %u, %zu blocks, %zu buildings, %zu props, %zu lane nodes, %zu lane edges, %zu stops, %zu bytes\n",
              out.c_str(), seed, city.blocks.size(), city.buildings.size(), city.props.size(), city.lanes.nodes.size(),
              city.lanes.edges.size(), city.stops.size(), text.size());
  return 0;
}
