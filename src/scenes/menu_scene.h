#pragma once
// The menu scene (build index 0): the profile store first, then the showroom with the player's
// car on its turntable, and the menu's screen with its bars, pop-ups and managers.
#include "profile/catalogue.h"

namespace MenuScene {
inline constexpr int kBuildIndex = 0;
void Build(const Catalogue& catalogue);
}  // namespace MenuScene
