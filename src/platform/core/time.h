#pragma once
// Frame clock of the engine. Game time is scaled by timeScale; routines, counters and tweens of a
// level read the scaled values, so a time scale of 0 pauses them.
class Time {
 public:
  static inline float deltaTime = 0.f;          // scaled duration of this frame (fixedDeltaTime inside a fixed step)
  static inline float unscaledDeltaTime = 0.f;  // wall (or test) duration of this frame
  static inline float timeScale = 1.f;
  static inline float fixedDeltaTime = 0.02f;
  static inline float maximumDeltaTime = 1.f / 3.f;  // cap on game time simulated per frame
  static inline float time = 0.f;               // scaled time since start
  static inline float unscaledTime = 0.f;
  static inline float fixedTime = 0.f;          // game time of the last fixed step
  static inline float timeSinceLevelLoad = 0.f; // scaled time since the active scene loaded
  static inline float realtimeSinceStartup = 0.f;
  static inline int frameCount = 0;
  static inline bool inFixedTimeStep = false;
  static inline int fixedStepCount = 0;
  // Unrounded clocks, for waits that must not drift over long runs.
  static inline double timeAsDouble = 0;
  static inline double unscaledTimeAsDouble = 0;
};
