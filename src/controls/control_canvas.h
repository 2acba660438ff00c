#pragma once
// Builds the level's control canvas: the drag surface that orbits the chase camera, the three
// steering widgets, the pedals, gear selector, handbrake, horn, reset and camera buttons, with
// every button bound to its operation by name (press: "Gas", release: "GasOff"). Hiding the
// canvas's object hides the whole panel; showing it re-applies the stored control scheme.
//
// Layout in canvas units of the reference resolution (height matched, so 540 units are always
// the screen's height): pedals and handbrake where ControlUI pins them; the wheel or the arrows
// in the bottom-left corner; gear selector and horn above the gas; camera and reset in the
// top-left corner (the level keeps the top middle and the top-right corner for its own).
#include "controls/arrow_control.h"
#include "controls/control_ui.h"
#include "controls/mobile_drag.h"
#include "controls/steering.h"
#include "controls/tilt_control.h"
#include "platform/ui/ui.h"

struct ControlCanvas {
  static constexpr Vector2 kReferenceResolution{960, 540};

  Canvas* canvas = nullptr;       // its object is the one to hide and show
  ControlUI* controls = nullptr;  // on the canvas's object
  Steering* steering = nullptr;
  ArrowControl* arrows = nullptr;
  TiltControl* tilt = nullptr;
  MobileDrag* drag = nullptr;  // full screen, behind the buttons; set its camController
  Button* camera = nullptr;    // calls drag->NextCam()
  Button* gear = nullptr;      // toggles between forward (D) and reverse (R)

  // Builds the canvas at the root of the active scene, and an EventSystem when there is none.
  // The default order draws it under the level's own canvas, whose panels cover it.
  static ControlCanvas Build(int sortingOrder = -1);
};
