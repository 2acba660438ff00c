#pragma once
// Textures the city paints for itself: the facade atlas, paving slabs and asphalt. Each is made
// once and shared; vertex colours tint them (a facade's colour, grass, tarmac).
#include <memory>

#include "platform/math/math.h"

class Texture2D;

namespace CityTextures {

// Bands of the facade atlas, bottom to top; each is one window bay of one floor, and repeats
// across a wall.
enum Band { kPlain, kBrick, kStone, kGlass, kPainted, kRibbon, kShop, kOffice, kBands };

// 64 x 64 per band, stacked; mipmapped.
std::shared_ptr<Texture2D> Facades();
// Square slabs with joints; one texture repeat covers kPavingTile metres.
std::shared_ptr<Texture2D> Paving();
inline constexpr float kPavingTile = 2.4f;
// Near-white speckled grain for tarmac, lawns and markings.
std::shared_ptr<Texture2D> Grain();
inline constexpr float kGrainTile = 6.f;

// Texture coordinates inside a band: u repeats freely, v01 in [0, 1] spans the band's height.
Vector2 BandUV(Band band, float u, float v01);
// A point of the plain band, for surfaces with no pattern.
inline Vector2 PlainUV() { return BandUV(kPlain, 0.5f, 0.5f); }

}  // namespace CityTextures
