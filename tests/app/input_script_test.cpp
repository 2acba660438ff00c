// The input script player: what it refuses to parse, and what its steps do to a small screen of
// widgets through the input queue and the UI's own hit testing.
#include <gtest/gtest.h>

#include <string>

#include "app/input_script.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "support/headless_engine.h"

namespace {

TEST(InputScriptParse, BadLinesNameTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"wait\n", "line 1: wait needs seconds"},
      {"wait 1\nwait 2.5 frames\n", "line 2: frames are counted in whole numbers"},
      {"# a comment\n\nkey press Esc\n", "line 3: unknown key 'Esc'"},
      {"key hold A\n", "line 1: key needs down, up or press"},
      {"tap\n", "line 1: a point is missing"},
      {"tap 100\n", "line 1: a point needs two numbers"},
      {"tap \"Pause Button\n", "line 1: a double quote is not closed"},
      {"drag 1 2 3 4\n", "line 1: drag is written"},
      {"drag 1 2 to 3 4 in\n", "line 1: unexpected 'in'"},
      {"pinch 50% 50% from 100\n", "line 1: pinch is written"},
      {"tilt 0 0\n", "line 1: tilt needs"},
      {"pad press Z\n", "line 1: pad is written"},
      {"expect money\n", "line 1: a value to compare with is missing"},
      {"expect money > lots\n", "line 1: '>' compares numbers"},
      {"jump 3\n", "line 1: unknown step 'jump'"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(InputScript::Parse(c.text, &error), nullptr) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
  std::string error;
  // One line for each form of step, fifteen in all. The script is only parsed and never started,
  // so the widgets and fields it names need not exist.
  auto script = InputScript::Parse(
      "wait 1.5\nwait 30 frames # a comment\nwait 2f\nkey press Back\ntap \"Pause Button\" 0.2 0.8\n"
      "drag canvas 10 10 to 50% 50% in 0.2\nfinger down 1 5 5\nmouse up 3 4 right\npinch Map from 100 to 300\n"
      "tilt 0.2 0 -0.98\npad axis LeftX -0.5\nscreenshot \"a b.png\"\nprint money scheme\n"
      "expect isFirstScene true\nwaitfor scene = level within 20\n",
      &error);
  ASSERT_NE(script, nullptr) << error;
  EXPECT_EQ(script->stepCount(), 15u);
}

// A canvas with a button, a second button under a cover, and a drag area counting its drags.
class InputScriptRun : public EngineTest {
 protected:
  InputScriptRun() {
    Input::Install();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    RectTransform* root = RectTransform::Create("Canvas");
    root->gameObject()->AddComponent<Canvas>();
    // Each widget is a 100 by 60 image placed relative to the canvas or its parent. The positions
    // below leave the middle of the screen empty, which the tap at 50% 50% relies on.
    auto widget = [&](const char* name, RectTransform* parent, float x, float y) {
      RectTransform* r = RectTransform::Create(name, parent);
      r->SetAnchoredPosition({x, y, 0});
      r->SetSizeDelta({100, 60});
      r->gameObject()->AddComponent<Image>();
      return r;
    };
    widget("Open", root, -300, 0)->gameObject()->AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
    RectTransform* panel = widget("Panel", root, 300, 0);
    // It has no listener, so a tap that lands here leaves the click count alone.
    widget("Open", panel, 0, 0)->gameObject()->AddComponent<Button>();  // a second "Open"
    widget("Under", root, 0, 200)->gameObject()->AddComponent<Button>();
    // Same place and size as "Under" but created later, so it lies on top and takes the tap.
    widget("Cover", root, 0, 200);
    auto* area = widget("Area", root, 0, -200)->gameObject()->AddComponent<EventTrigger>();
    area->Add(EventTriggerType::Drag, [this](PointerEventData& e) { dragged += e.delta.x; });
    // The field reads the counter each time it is asked, so a waitfor sees a click that arrives
    // while it waits.
    ScriptFields::Register("clicks", [this] { return std::optional<FieldValue>(FieldValue{(long long)clicks}); });
    Step();
  }

  // Runs the script to its end (or 600 frames); its failure message, empty when it passed.
  std::string Run(const std::string& text) {
    std::string error;
    script = InputScript::Parse(text, &error);
    // The prefix keeps a script that does not parse apart from one that fails while running.
    if (!script) return "parse: " + error;
    // Capturing begins before the start so that a message from the very first step is kept.
    LogCapture log;
    script->Start();
    // Stepped by hand: a finished script asks the engine to quit, and StepFrames would stop.
    for (int i = 0; i < 600 && !script->finished(); ++i) engine.Step(1.f / 60.f);
    // 600 frames of 1/60 s make 10 s of game time; a script still running after that fails here.
    EXPECT_TRUE(script->finished());
    EXPECT_EQ(engine.quitRequested(), true);
    for (const auto& line : log.Lines())
      if (line.text.rfind("input script line", 0) == 0) return line.text;
    // A failure that logged nothing must not come back as the empty string, which means passed.
    return script->failed() ? "failed without a message" : "";
  }

  int clicks = 0;
  float dragged = 0;
  // Kept after Run returns so that a test can still ask whether the script failed.
  std::unique_ptr<InputScript> script;
};

TEST_F(InputScriptRun, TapsClickWidgetsByNameOrPathAndChecksFields) {
  // The first tap makes the count 1. The empty middle, Open[2] (counted from 1, so the one on the
  // panel) and Panel/Open add nothing, and the last tap makes it 2.
  EXPECT_EQ(Run("tap Canvas/Open\nwait 2 frames\nexpect clicks = 1\ntap 50% 50%\nwait 1 frames\n"
                "tap Open[2]\nwait 1 frames\ntap Panel/Open\nwait 1 frames\nexpect clicks = 1\ntap Canvas/Open\nwaitfor clicks >= 2 within 1\n"),
            "");
  EXPECT_EQ(clicks, 2);
}

TEST_F(InputScriptRun, StepsFailClearly) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"tap Nowhere\n", "line 1: no active object named 'Nowhere'"},
      {"tap Open[3]\n", "line 1: only 2 active objects are named 'Open'"},
      {"wait 1 frames\ntap Under\n", "line 2: 'Canvas/Under' is covered by 'Canvas/Cover'"},
      {"tap Open\n", "line 1: 'Open' names several widgets on screen: 'Canvas/Open' 'Canvas/Panel/Open'"},
      {"expect clicks = 3\n", "line 1: expected clicks = 3, it reads 0"},
      {"print nosuchfield\n", "line 1: unknown field 'nosuchfield'"},
      {"waitfor clicks = 1 within 0.5\n", "line 1: waited 0.5 s for clicks = 1; it reads 0"},
  };
  // All cases share one screen, and none of them gets a click through to the counting button, so
  // the later messages can rely on clicks reading 0.
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.script), std::string("input script ") + c.message) << c.script;
    EXPECT_TRUE(script->failed());
  }
}

TEST_F(InputScriptRun, DragsAndPinchesMoveFingersOverFrames) {
  // The drag's finger goes down over the area and moves 200 pixels right over six frames.
  EXPECT_EQ(Run("drag Area 0.1 0.5 to Area 0.1 0.5\nwait 1 frames\n"), "");
  EXPECT_FLOAT_EQ(dragged, 0);
  // The area's middle is at x = 640, so ending at 840 gives 200. The handler adds up each frame's
  // movement, so the sum also shows that none is lost on the way.
  EXPECT_EQ(Run("drag Area to 840 160 in 0.1\nwait 1 frames\n"), "");
  EXPECT_FLOAT_EQ(dragged, 200);

  // Two fingers spread from 100 to 300 pixels apart about the centre.
  std::string error;
  // Stepped here instead of through Run, because the pinch has to be read in every frame.
  script = InputScript::Parse("pinch 50% 50% from 100 to 300 in 0.1\n", &error);
  script->Start();
  float scale = 1;
  int frames = 0;
  for (; frames < 20 && !script->finished(); ++frames) {
    engine.Step(1.f / 60.f);
    FingerFilter filter;
    filter.ignoreStartedOverGui = false;
    // Each frame gives only the ratio to the frame before. Multiplied together the distances
    // between cancel out, as in 200/100 * 300/200, leaving 300/100 = 3.
    scale *= filter.GetFingers(true).PinchScale();
  }
  EXPECT_NEAR(scale, 3.f, 1e-3f);
}

TEST_F(InputScriptRun, KeysPressForOneFrameAndTiltReplacesTheSensor) {
  int downs = 0, held = 0;
  // A local struct cannot use the test's own variables, so it gets pointers to them. They must be
  // set before the next frame, when Update writes through them.
  struct Watch : Component {
    int* downs;
    int* held;
    void Update() override {
      *downs += Input::GetKeyDown(KeyCode::Escape);
      *held += Input::GetKey(KeyCode::Escape);
    }
  };
  auto* watch = GameObject::Create("Watch")->AddComponent<Watch>();
  watch->downs = &downs;
  watch->held = &held;
  EXPECT_EQ(Run("key press Back\nwait 3 frames\ntilt 0.5 0 -0.5\n"), "");
  // Three more frames run after the press, so a key that stayed down would count more than once.
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(held, 1);
  EXPECT_FLOAT_EQ(Input::acceleration().x, 0.5f);
}

}  // namespace
