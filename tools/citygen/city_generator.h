#pragma once
// Generates the city from a seed: the same seed gives the same city, byte for byte.
#include <cstdint>
#include <string>

#include "city/city_data.h"

// The seed of the shipped city.
inline constexpr std::uint32_t kShippedCitySeed = 20240611;

// Builds the whole city: roads, blocks, buildings, props, walls, lanes and stopping spots.
CityData GenerateCity(std::uint32_t seed);
// The city file's text: compact JSON with one top-level key and one array element per line.
std::string CityJson(const CityData& city);
