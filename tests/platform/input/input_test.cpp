/*
 * Drives Input with injected events and with real SDL events, and checks what a game reads from it
 * frame by frame. Injections and pushed events wait in a queue until Step runs a frame, so the
 * tests queue first, step, and then read touches, buttons, keys, axes or the gamepad. Edges such
 * as down, up, Began and Ended last one frame, which is why many tests step once more to see them
 * go. FingerFilter and FingerList are checked on top of the touches, and the SDL tests also cover
 * pausing, focus loss, resizing and quitting.
 */
#include "platform/input/input.h"

#include <SDL.h>
#include <stdlib.h>

#include <set>

#include "support/headless_engine.h"

namespace {

class InputTest : public EngineTest {
 protected:
  // The screen size is fixed because expected values depend on it: the mirrored finger goes
  // through the centre (640, 360), and SDL positions are flipped against a height of 720.
  InputTest() {
    Screen::width = 1280;
    Screen::height = 720;
    Input::Install();
  }

  // The position and delta are printed on failure because a bare comparison would not show which
  // values came out.
  static void ExpectTouch(const Touch& t, int id, TouchPhase phase, Vector2 pos, Vector2 delta) {
    EXPECT_EQ(t.fingerId, id);
    EXPECT_EQ(t.phase, phase);
    EXPECT_TRUE(t.position == pos) << t.position.x << ", " << t.position.y;
    EXPECT_TRUE(t.deltaPosition == delta) << t.deltaPosition.x << ", " << t.deltaPosition.y;
  }
};

TEST_F(InputTest, TouchGoesThroughItsPhasesWithDeltas) {
  Input::InjectTouch(3, TouchPhase::Began, {10, 10});
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  ExpectTouch(Input::GetTouch(0), 3, TouchPhase::Began, {10, 10}, {0, 0});
  Input::InjectTouch(3, TouchPhase::Moved, {12, 11});
  Input::InjectTouch(3, TouchPhase::Moved, {15, 12});  // two moves in a frame add up
  Input::InjectTouch(5, TouchPhase::Began, {300, 40});
  Step();
  ASSERT_EQ(Input::touchCount(), 2);
  // The last position wins and the delta runs from the previous frame's position: (15, 12) - (10,
  // 10) = (5, 2).
  ExpectTouch(Input::GetTouch(0), 3, TouchPhase::Moved, {15, 12}, {5, 2});
  ExpectTouch(Input::GetTouch(1), 5, TouchPhase::Began, {300, 40}, {0, 0});
  Step();
  // With no event for a frame a held finger stays listed, with its delta back at zero.
  ExpectTouch(Input::GetTouch(0), 3, TouchPhase::Stationary, {15, 12}, {0, 0});
  Input::InjectTouch(3, TouchPhase::Ended, {20, 12});
  Input::InjectTouch(5, TouchPhase::Canceled, {300, 40});
  Step();
  // The release may carry a last movement: from x = 15 to x = 20 gives a delta of 5. An ended or
  // canceled touch is still listed for this one frame and is gone after the next step.
  ExpectTouch(Input::GetTouch(0), 3, TouchPhase::Ended, {20, 12}, {5, 0});
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TapWithinOneFrameIsSeenDownThenUp) {
  Input::InjectTouch(0, TouchPhase::Began, {50, 60});
  Input::InjectTouch(0, TouchPhase::Ended, {50, 60});
  std::vector<TouchPhase> seen;
  // Both events are queued before the first frame, yet the Ended must wait for the second, or a
  // game polling phases would miss the tap. The third frame has no touch and adds nothing.
  for (int i = 0; i < 3; ++i) {
    Step();
    if (Input::touchCount() == 1) seen.push_back(Input::GetTouch(0).phase);
  }
  EXPECT_EQ(seen, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
}

TEST_F(InputTest, MouseButtonsHaveOneFrameEdges) {
  struct Frame {
    bool held, down, up;
  };
  // Reads the three states of the left button together, so that a wrong held state and a wrong
  // edge show up in the same failure.
  auto left = [] { return Frame{Input::GetMouseButton(0), Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0)}; };
  auto expect = [&](Frame f, const char* when) {
    Frame got = left();
    EXPECT_EQ(got.held, f.held) << when;
    EXPECT_EQ(got.down, f.down) << when;
    EXPECT_EQ(got.up, f.up) << when;
  };
  Input::InjectMouseButton(0, true, {100, 200});
  Step();
  expect({true, true, false}, "pressed");
  EXPECT_TRUE(Input::mousePosition() == (Vector3{100, 200, 0}));
  Step();
  expect({true, false, false}, "held");
  Input::InjectMouseButton(0, false, {100, 200});
  Step();
  expect({false, false, true}, "released");
  Input::InjectMouseButton(0, true, {100, 200});
  Input::InjectMouseButton(0, false, {100, 200});
  Step();
  // Unlike a touch, a mouse click is not spread over two frames: both edges show in the same one,
  // and the button is already up at its end.
  expect({false, true, true}, "clicked within a frame");
  EXPECT_FALSE(Input::GetMouseButton(1));
  Input::InjectMouseButton(1, true, {100, 200});
  Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  // The click's down edge belonged to the previous frame, and pressing button 1 must not bring it
  // back.
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
}

TEST_F(InputTest, KeysHaveOneFrameEdges) {
  Input::InjectKey(KeyCode::Escape, true);
  Step();
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  Step();
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  // A release and a press of different keys in one frame each keep their own edge.
  Input::InjectKey(KeyCode::Escape, false);
  Input::InjectKey(KeyCode::M, true);
  Step();
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::M));
  Step();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
}

TEST_F(InputTest, KeyAxesFollowArrowsAndWasd) {
  struct Case {
    std::vector<KeyCode> keys;
    float horizontal, vertical;
  };
  // Two keys for the same direction count once, so RightArrow with D gives 1 and not 2. Opposite
  // directions cancel: A with RightArrow gives 0.
  const Case cases[] = {
      {{}, 0, 0},
      {{KeyCode::LeftArrow}, -1, 0},
      {{KeyCode::D}, 1, 0},
      {{KeyCode::RightArrow, KeyCode::D}, 1, 0},
      {{KeyCode::A, KeyCode::RightArrow}, 0, 0},
      {{KeyCode::W, KeyCode::LeftArrow}, -1, 1},
      {{KeyCode::DownArrow, KeyCode::S}, 0, -1},
  };
  for (const Case& c : cases) {
    for (KeyCode k : c.keys) Input::InjectKey(k, true);
    Step();
    EXPECT_EQ(Input::GetAxis("Horizontal"), c.horizontal) << c.keys.size();
    EXPECT_EQ(Input::GetAxis("Vertical"), c.vertical) << c.keys.size();
    // The keys are released and a frame is run so that they do not carry over into the next case.
    for (KeyCode k : c.keys) Input::InjectKey(k, false);
    Step();
  }
}

TEST_F(InputTest, MouseAxesAreThisFramesMovementTimesATenth) {
  // This first move sets a known starting point, so the movement measured below does not depend on
  // where the pointer was before.
  Input::InjectMouseMove({100, 100});
  Step();
  Input::InjectMouseMove({110, 95});
  Input::InjectMouseMove({130, 80});
  Step();
  // The two moves add up to (30, -20) from (100, 100), and a tenth of that is (3, -2).
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2.f);
  Step();
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.f);

  LogCapture log;
  // An unknown axis reads as zero. It is asked for twice, but the error is logged once, so polling
  // it in a frame loop does not flood the log.
  EXPECT_EQ(Input::GetAxis("Jump"), 0.f);
  EXPECT_EQ(Input::GetAxis("Jump"), 0.f);
  EXPECT_EQ(log.Count(Log::Level::Error), 1);
}

TEST_F(InputTest, MouseIsFingerZeroAndCtrlAddsAMirroredSecondFinger) {
  Input::InjectMouseButton(0, true, {740, 360});
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  ExpectTouch(Input::GetTouch(0), 0, TouchPhase::Began, {740, 360}, {0, 0});

  Input::InjectKey(KeyCode::LeftControl, true);
  Step();
  ASSERT_EQ(Input::touchCount(), 2);
  ExpectTouch(Input::GetTouch(1), 1, TouchPhase::Began, {540, 360}, {0, 0});  // through the centre (640, 360)

  // Dragging away from the centre and round it: both fingers spread and turn together.
  Input::InjectMouseMove({640, 560});
  Step();
  // The second finger is twice the centre minus the first: (1280 - 640, 720 - 560) = (640, 160).
  // Its delta is therefore the exact opposite.
  ExpectTouch(Input::GetTouch(0), 0, TouchPhase::Moved, {640, 560}, {-100, 200});
  ExpectTouch(Input::GetTouch(1), 1, TouchPhase::Moved, {640, 160}, {100, -200});
  FingerList list = FingerFilter{}.GetFingers();
  // The distance between the fingers grows from 200 to 400, a scale of 2. The line from finger 0
  // to finger 1 turns from pointing left to pointing down, 90 degrees counter-clockwise. The
  // opposite deltas average to zero.
  EXPECT_NEAR(list.PinchScale(), 2.f, 1e-4f);
  EXPECT_NEAR(list.TwistDegrees(), 90.f, 1e-3f);
  EXPECT_TRUE(list.ScreenDelta() == Vector2::zero);

  Input::InjectKey(KeyCode::LeftControl, false);
  Step();
  // Letting go of the control key ends the mirrored finger while the mouse's own finger stays
  // down.
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
  Input::InjectMouseButton(0, false, {640, 560});
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, FingerListMeasures) {
  struct Case {
    const char* what;
    std::vector<std::pair<Vector2, Vector2>> moves;  // from, to per finger
    Vector2 delta;
    // Pinch is the new distance between two fingers divided by the old one. Twist is in degrees,
    // positive counter-clockwise. With fewer than two fingers they rest at 1 and 0.
    float pinch, twist;
  };
  // In the clockwise case one finger stays at the origin while the other goes from (100, 0) to
  // (100, -100). The average delta is (0, -50), the distance grows from 100 to 141.421, and the
  // angle falls from 0 to -45.
  const Case cases[] = {
      {"none", {}, {0, 0}, 1.f, 0.f},
      {"one finger drags", {{{10, 10}, {16, 2}}}, {6, -8}, 1.f, 0.f},
      {"two fingers spread", {{{100, 100}, {50, 100}}, {{200, 100}, {250, 100}}}, {0, 0}, 2.f, 0.f},
      {"two fingers pinch", {{{100, 100}, {125, 100}}, {{200, 100}, {175, 100}}}, {0, 0}, 0.5f, 0.f},
      {"two fingers turn a quarter counter-clockwise",
       {{{100, 100}, {150, 50}}, {{200, 100}, {150, 150}}},
       {0, 0},
       1.f,
       90.f},
      {"two fingers turn clockwise a little", {{{0, 0}, {0, 0}}, {{100, 0}, {100, -100}}}, {0, -50}, 1.41421f, -45.f},
      {"two fingers slide together", {{{0, 0}, {30, 40}}, {{100, 0}, {130, 40}}}, {30, 40}, 1.f, 0.f},
  };
  for (const Case& c : cases) {
    std::vector<Touch> fingers;
    // A Touch carries its current position and its delta, not where it came from, so the start
    // point is passed as the difference. The ids count up from 0 with the size of the list.
    for (const auto& [from, to] : c.moves)
      fingers.push_back({static_cast<int>(fingers.size()), to, to - from, TouchPhase::Moved, false});
    FingerList list(fingers);
    EXPECT_TRUE(list.ScreenDelta() == c.delta) << c.what;
    EXPECT_NEAR(list.PinchScale(), c.pinch, 1e-4f) << c.what;
    EXPECT_NEAR(list.TwistDegrees(), c.twist, 1e-3f) << c.what;
  }
}

TEST_F(InputTest, FilterDropsFingersThatBeganOverTheUI) {
  // Treats the left 100 pixels of the screen as UI. The answer is taken when a finger goes down
  // and stays with it.
  Input::SetPointerOverUIQuery([](Vector2 p) { return p.x < 100; });
  Input::InjectTouch(0, TouchPhase::Began, {50, 50});
  Input::InjectTouch(1, TouchPhase::Began, {500, 50});
  Step();
  Input::InjectTouch(0, TouchPhase::Moved, {600, 50});  // leaving the UI does not make it count
  Input::InjectTouch(1, TouchPhase::Ended, {510, 50});
  Step();
  EXPECT_TRUE(Input::GetTouch(0).beganOverUI);
  EXPECT_FALSE(Input::GetTouch(1).beganOverUI);
  auto ids = [](const FingerList& l) {
    std::set<int> out;
    for (const Touch& t : l.fingers()) out.insert(t.fingerId);
    return out;
  };
  // With the filter on, finger 0 is dropped although it is now at x = 600. With it off, both
  // count, including finger 1 in its last frame; passing true to GetFingers leaves out that ended
  // finger.
  EXPECT_EQ(ids(FingerFilter{true}.GetFingers()), (std::set<int>{1}));
  EXPECT_EQ(ids(FingerFilter{false}.GetFingers()), (std::set<int>{0, 1}));
  EXPECT_EQ(ids(FingerFilter{false}.GetFingers(true)), (std::set<int>{0}));
}

TEST_F(InputTest, AccelerationFollowsKeysOnADesktopUnlessSimulated) {
  Step();
  // (0, 0, -1) is the resting value without a sensor. A real accelerometer would report something
  // else and would make the key checks below meaningless.
  if (!(Input::acceleration() == (Vector3{0, 0, -1}))) GTEST_SKIP() << "this machine has an accelerometer";
  Input::InjectKey(KeyCode::RightArrow, true);
  Step();
  EXPECT_TRUE(Input::acceleration() == (Vector3{1, 0, 0}));
  // RightArrow is still held here, so this also shows that a simulated value wins over the keys.
  Input::SimulateAcceleration({-0.3f, -0.9f, 0.1f});
  Step();
  EXPECT_TRUE(Input::acceleration() == (Vector3{-0.3f, -0.9f, 0.1f}));
}

// The full lists let a test check that the other buttons and axes stay at rest, not just that the
// injected one changed.
constexpr GamepadButton kAllButtons[] = {
    GamepadButton::A,         GamepadButton::B,          GamepadButton::X,           GamepadButton::Y,
    GamepadButton::Back,      GamepadButton::Start,      GamepadButton::LeftStick,   GamepadButton::RightStick,
    GamepadButton::LeftShoulder, GamepadButton::RightShoulder, GamepadButton::DPadUp, GamepadButton::DPadDown,
    GamepadButton::DPadLeft,  GamepadButton::DPadRight,
};
constexpr GamepadAxis kAllAxes[] = {GamepadAxis::LeftX,  GamepadAxis::LeftY,       GamepadAxis::RightX,
                                    GamepadAxis::RightY, GamepadAxis::LeftTrigger, GamepadAxis::RightTrigger};

// Axes are compared with exactly zero, so even a small leftover value fails.
void ExpectPadAtRest(const char* when) {
  for (GamepadButton b : kAllButtons) EXPECT_FALSE(Input::GetGamepadButton(b)) << when << " button " << int(b);
  for (GamepadAxis a : kAllAxes) EXPECT_EQ(Input::GetGamepadAxis(a), 0.f) << when << " axis " << int(a);
}

TEST_F(InputTest, WithoutAPadNothingIsHeld) {
  Step();
  EXPECT_FALSE(Input::HasGamepad());
  ExpectPadAtRest("no pad");
  // Values outside the enums read as released or zero, like a missing pad.
  EXPECT_FALSE(Input::GetGamepadButton(static_cast<GamepadButton>(99)));
  EXPECT_EQ(Input::GetGamepadAxis(static_cast<GamepadAxis>(-1)), 0.f);
}

TEST_F(InputTest, InjectedPadButtonsAreHeldUntilReleased) {
  Input::InjectGamepadButton(GamepadButton::A, true);
  Input::InjectGamepadButton(GamepadButton::Start, true);
  Input::InjectGamepadButton(GamepadButton::DPadRight, true);
  EXPECT_FALSE(Input::HasGamepad()) << "applied at the next frame start, like other injections";
  // The second frame has no new injection, so the buttons must be held by state and not by events
  // repeated in each frame.
  Step(2);
  ASSERT_TRUE(Input::HasGamepad());
  for (GamepadButton b : kAllButtons)
    EXPECT_EQ(Input::GetGamepadButton(b),
              b == GamepadButton::A || b == GamepadButton::Start || b == GamepadButton::DPadRight)
        << int(b);
  Input::InjectGamepadButton(GamepadButton::A, false);
  Input::InjectGamepadButton(GamepadButton::Start, false);
  Input::InjectGamepadButton(GamepadButton::DPadRight, false);
  Step();
  EXPECT_TRUE(Input::HasGamepad()) << "an injected pad stays plugged in";
  ExpectPadAtRest("released");
}

TEST_F(InputTest, InjectedPadAxesReadBackWithinTheirRange) {
  struct Case {
    GamepadAxis axis;
    float injected, read;
  };
  // Sticks are limited to -1 to 1 and triggers to 0 to 1. So LeftY at 1.7 reads 1, RightX at -3
  // reads -1, and LeftTrigger at -0.4 reads 0.
  const Case cases[] = {
      {GamepadAxis::LeftX, -0.5f, -0.5f},       {GamepadAxis::LeftX, 0.25f, 0.25f},
      {GamepadAxis::LeftY, 1.7f, 1.f},          {GamepadAxis::RightX, -3.f, -1.f},
      {GamepadAxis::RightY, 0.9f, 0.9f},        {GamepadAxis::LeftTrigger, 0.6f, 0.6f},
      {GamepadAxis::LeftTrigger, -0.4f, 0.f},   {GamepadAxis::RightTrigger, 2.f, 1.f},
  };
  for (const Case& c : cases) {
    Input::InjectGamepadAxis(c.axis, c.injected);
    Step();
    // The other axes must stay at zero, which would catch a value stored under the wrong axis.
    for (GamepadAxis a : kAllAxes)
      EXPECT_EQ(Input::GetGamepadAxis(a), a == c.axis ? c.read : 0.f)
          << "axis " << int(a) << " after injecting " << c.injected << " into " << int(c.axis);
    Input::InjectGamepadAxis(c.axis, 0.f);
    Step();
  }
  ExpectPadAtRest("back at rest");
}

// Outside the fixture: two engines one after the other, as two runs of a test binary see them.
TEST(InputResetTest, ANewEngineUnplugsTheInjectedPad) {
  Log::SetEcho(false);
  TempDataDir dataDir;
  {
    // The block ends the first engine before the second is built. It leaves behind both a pad in
    // use and an injection not yet applied, and neither may reach the next engine.
    Engine first;
    Input::Install();
    Input::InjectGamepadButton(GamepadButton::B, true);
    Input::InjectGamepadAxis(GamepadAxis::RightTrigger, 1.f);
    first.StepFrames(1, 1.f / 60.f);
    ASSERT_TRUE(Input::GetGamepadButton(GamepadButton::B));
    Input::InjectGamepadButton(GamepadButton::Y, true);  // still queued when the engine goes
  }
  Engine second;
  Input::Install();
  second.StepFrames(1, 1.f / 60.f);
  // If the queued Y had survived, this frame would have applied it and plugged the pad in again.
  EXPECT_FALSE(Input::HasGamepad());
  ExpectPadAtRest("new engine");
  Log::SetEcho(true);
}

// Real SDL events through the dummy video driver: what the pump makes of them.
class SdlEventTest : public InputTest {
 protected:
  void SetUp() override {
    // SDL picks its video driver during initialisation, so the variable must be set first. The
    // dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp skipped the test, so the subsystem is shut down
    // only if it did start.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // SDL copies the event into its queue, so the local one may go away. A result of 1 means it was
  // queued; 0 means it was filtered out and a negative value is an error.
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static void PushType(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    Push(e);
  }
  // For a size change SDL carries the new width and height in data1 and data2; the other window
  // events used here leave them at zero.
  static void PushWindow(Uint8 event, int w = 0, int h = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = w;
    e.window.data2 = h;
    Push(e);
  }
};

TEST_F(SdlEventTest, BackgroundAndMinimisePauseTheApplication) {
  PushType(SDL_APP_WILLENTERBACKGROUND);
  Step();
  EXPECT_TRUE(engine.applicationPaused());
  PushType(SDL_APP_DIDENTERFOREGROUND);
  Step();
  EXPECT_FALSE(engine.applicationPaused());
  // A desktop window has no background events, so minimising and restoring must pause and resume
  // in the same way.
  PushWindow(SDL_WINDOWEVENT_MINIMIZED);
  Step();
  EXPECT_TRUE(engine.applicationPaused());
  PushWindow(SDL_WINDOWEVENT_RESTORED);
  Step();
  EXPECT_FALSE(engine.applicationPaused());
  PushWindow(SDL_WINDOWEVENT_RESTORED);  // after un-maximising: was not paused, stays so
  Step();
  EXPECT_FALSE(engine.applicationPaused());
}

TEST_F(SdlEventTest, LosingFocusReleasesWhatIsHeld) {
  // Keys, the mouse's finger and a touch are held when the window loses focus: their releases
  // will never come, so they are let go with one-frame edges, as real releases.
  Input::InjectKey(KeyCode::W, true);
  Input::InjectKey(KeyCode::Space, true);
  Input::InjectMouseButton(0, true, {100, 100});
  Input::InjectTouch(4, TouchPhase::Began, {600, 300});
  Step(2);
  ASSERT_TRUE(Input::GetKey(KeyCode::W));
  // The two touches are the mouse's finger and the injected finger 4. The second frame puts the
  // keys and buttons past their down edges.
  ASSERT_EQ(Input::touchCount(), 2);
  PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  Step();
  EXPECT_FALSE(Input::GetKey(KeyCode::W));
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  ASSERT_EQ(Input::touchCount(), 2);
  // The touches end as Canceled and not as Ended, so a game can tell a lost touch from a finger
  // lifted on purpose.
  for (const Touch& t : Input::touches()) EXPECT_EQ(t.phase, TouchPhase::Canceled);
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::W));
  // Pressed again after focus returns, they work as before.
  Input::InjectKey(KeyCode::W, true);
  Input::InjectMouseButton(0, true, {100, 100});
  Step();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // The mouse brings back its own finger; the canceled touch 4 does not return.
  EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(SdlEventTest, ResizeReachesTheHandlerAndQuitStopsTheEngine) {
  std::pair<int, int> size;
  Input::SetResizeHandler([&](int w, int h) { size = {w, h}; });
  PushWindow(SDL_WINDOWEVENT_SIZE_CHANGED, 2400, 1080);
  Step();
  EXPECT_EQ(size, (std::pair<int, int>{2400, 1080}));
  PushType(SDL_QUIT);
  // Quitting only raises a flag on the engine: the frame still finishes and the test can go on
  // reading.
  Step();
  EXPECT_TRUE(engine.quitRequested());
}

TEST_F(SdlEventTest, PadLookupWithVideoUpFindsNoneOnAMachineWithoutOne) {
  // Several frames give the lookup of real pads a chance to run now that SDL is up.
  Step(3);
  if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a joystick is plugged into this machine";
  EXPECT_FALSE(Input::HasGamepad());
  ExpectPadAtRest("no pad plugged in");
  Input::InjectGamepadAxis(GamepadAxis::LeftX, -0.75f);
  Step();
  EXPECT_TRUE(Input::HasGamepad());
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), -0.75f) << "the injected pad beside the real lookup";
}

TEST_F(SdlEventTest, PointerAndFingerPositionsTurnToBottomLeftOrigin) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = 10;
  e.button.y = 20;
  Push(e);
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_AC_BACK;
  Push(e);
  Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // SDL counts y from the top. With a height of 720 the last row is 719, so y = 20 becomes 719 -
  // 20 = 699.
  EXPECT_TRUE(Input::mousePosition() == (Vector3{10, 699, 0}));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape)) << "the back key is Escape";
  e = {};
  e.type = SDL_FINGERDOWN;
  // SDL's finger ids can be any number. This one is reported as 1 because the mouse's finger,
  // still down, holds 0.
  e.tfinger.fingerId = 77;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.25f;
  Push(e);
  Step();
  ASSERT_EQ(Input::touchCount(), 2);
  ExpectTouch(Input::GetTouch(0), 0, TouchPhase::Stationary, {10, 699}, {0, 0});
  // Finger coordinates are fractions of the window: x is 0.5 * 1280 = 640, and y is 720 - 0.25 *
  // 720 = 540.
  ExpectTouch(Input::GetTouch(1), 1, TouchPhase::Began, {640, 540}, {0, 0});
}

}  // namespace
