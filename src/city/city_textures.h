#pragma once
// Textures the city paints for itself: the facade atlas, paving slabs and asphalt. Each is made
// once and shared; vertex colours tint them (a facade's colour, grass, tarmac).
#include <memory>

#include "platform/math/math.h"

class Texture2D;

namespace CityTextures {

// Bands of the facade atlas, left to right; each is a row of kBandBays window bays of one floor.
// The atlas is one floor high, so a wall of many floors is one quad whose v repeats per floor;
// along a wall, one quad covers at most kBandBays bays.
enum Band { kPlain, kBrick, kStone, kGlass, kPainted, kRibbon, kShop, kOffice, kBands };
inline constexpr int kBandBays = 4;

// 64 x 64 per bay, side by side (2048 x 64: within what every GLES 3 device takes); mipmapped.
std::shared_ptr<Texture2D> Facades();
// Square slabs with joints; one texture repeat covers kPavingTile metres.
std::shared_ptr<Texture2D> Paving();
inline constexpr float kPavingTile = 2.4f;
// Near-white speckled grain for tarmac, lawns and markings.
std::shared_ptr<Texture2D> Grain();
inline constexpr float kGrainTile = 6.f;

// Texture coordinates inside a band: u in bays, 0 to kBandBays; v in floors, repeating.
Vector2 BandUV(Band band, float u, float v);
// A point of the plain band, for surfaces with no pattern.
inline Vector2 PlainUV() { return BandUV(kPlain, 0.5f * kBandBays, 0.5f); }

}  // namespace CityTextures
