#pragma once
// The free-drive test rig (--rig): a car hovering over the city with the keyboard help overlay.
// Keys, as the overlay lists them: W/S push the car forward and back, A/D turn it, E starts the
// hover (in the car), Q stops it (out), Space jumps, F switches between floating and driving on
// the wheels, R reloads the rig, F1 shows or hides the help, the middle mouse button is the
// handbrake, a left click fires a projectile (and locks the cursor; Escape frees it).
struct RigScene {
  static constexpr int kBuildIndex = 3;  // after the menu, the level and the free drive

  static void Build();
};
