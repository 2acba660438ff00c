#pragma once
// Free drive (--drive): the city with traffic, the player's car at a kerb near the centre, the
// chase camera and the control canvas, with the desktop bindings.
struct DriveScene {
  static constexpr int kBuildIndex = 2;    // after the menu (0) and the level (1)
  static constexpr int kTrafficCars = 90;  // one car in about 160 m of lane

  // Builds the scene's objects; registered as a scene builder.
  static void Build();
};
