#pragma once
// The level scene (build index 1): the city, the light and camera, the driving controls, the
// finish zone template, the result and pause panels and the level manager that builds the level.
#include "profile/catalogue.h"

namespace LevelScene {
inline constexpr int kBuildIndex = 1;
// Registers the templates the scene uses (once per engine).
void RegisterTemplates();
void Build(const Catalogue& catalogue);
}  // namespace LevelScene
