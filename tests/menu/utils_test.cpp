/*
 * Drives the menu's UI motions through game time and checks where things stand at chosen moments.
 * A test starts a motion on an object under a fixed 1280 x 720 canvas, steps frames with Until(),
 * then reads position, scale, alpha or the active flag. Tests share the clock but no objects: a
 * motion started first can be checked against absolute times, later ones are measured from a saved
 * start. Checks sit a little before or after a motion's boundary, so that stepping in whole frames
 * cannot tip the result.
 */
#include "menu/utils.h"

#include <cmath>
#include <functional>
#include <string>

#include "menu/complete_animation.h"
#include "menu/rotate_ui.h"
#include "menu/shine_anim.h"
#include "support/headless_engine.h"

namespace {

using Tarvello::Utils;

// The constructor, not SetUp(), builds the canvas, so root is ready before a test body runs.
// Objects made under root belong to the scene; the fixture keeps plain pointers and frees nothing.
class MotionTest : public EngineTest {
 protected:
  MotionTest() {
    // The size is fixed before the canvas exists, and ConstantPixelSize keeps the scaler from
    // fitting the layout to a reference resolution, so positions in the tests are plain canvas
    // units.
    Screen::width = 1280;
    Screen::height = 720;
    GameObject* go = GameObject::Create("Canvas");
    go->AddComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    root = go->AddComponent<Canvas>()->rectTransform();
  }

  // The Image is there for the fade tests, which animate its colour, and for Alpha(), which reads
  // it.
  RectTransform* Panel(Vector3 at = {0, 500, 0}) {
    RectTransform* r = RectTransform::Create("panel", root);
    r->SetAnchoredPosition(at);
    r->gameObject()->AddComponent<Image>();
    return r;
  }
  // Steps 60 Hz frames until game time reaches t (the first frame at or after it).
  void Until(float t) {
    while (Time::time < t - 1e-4f) Step();
  }
  // The tolerance of 0.001 absorbs float error from interpolation; what names the failing step
  // when called in a loop.
  static void ExpectAt(RectTransform* r, Vector3 p, const std::string& what) {
    const Vector3 a = r->anchoredPosition();
    EXPECT_NEAR(a.x, p.x, 1e-3) << what;
    EXPECT_NEAR(a.y, p.y, 1e-3) << what;
    EXPECT_NEAR(a.z, p.z, 1e-3) << what;
  }
  static bool Active(RectTransform* r) { return r->gameObject()->activeSelf(); }
  static float Y(RectTransform* r) { return r->anchoredPosition().y; }
  // The Image is fetched without a null check, so r has to come from Panel() or have been given an
  // Image.
  static float Alpha(RectTransform* r) { return r->GetComponent<Image>()->color.a; }

  RectTransform* root = nullptr;
};

TEST_F(MotionTest, PanelSlidesShowFirstOrHideAtTheEnd) {
  struct Case {
    const char* name;
    std::function<void(RectTransform*)> run;
    bool x;          // moves X rather than Y
    float to;
    // showsFirst marks the moves that must activate a hidden panel, hidesAtEnd those that must
    // deactivate a visible one on arrival.
    bool showsFirst, hidesAtEnd;
  } cases[] = {
      {"MoveX", [](RectTransform* r) { Utils::MoveX(r, 0); }, true, 0, true, false},
      {"MoveXOut", [](RectTransform* r) { Utils::MoveXOut(r, -150); }, true, -150, false, true},
      {"MoveY", [](RectTransform* r) { Utils::MoveY(r, 0); }, false, 0, true, false},
      {"MoveYOut", [](RectTransform* r) { Utils::MoveYOut(r, 500); }, false, 500, false, true},
  };
  for (const Case& c : cases) {
    // Starting at 300 on both axes and at Z 7 makes a write to the axis that should not move, or
    // to Z, show up.
    RectTransform* r = Panel({300, 300, 7});
    // Moves that show start from a hidden panel and the others from a visible one; either way the
    // panel has to be active right after the call.
    r->gameObject()->SetActive(!c.showsFirst);
    const float start = Time::time;
    c.run(r);
    EXPECT_TRUE(Active(r)) << c.name;
    // Half of the 0.2 s slide: a motion that jumped straight to its target would fail here.
    Until(start + 0.1f);
    const Vector3 mid = r->anchoredPosition();
    EXPECT_NE(c.x ? mid.x : mid.y, c.to) << c.name << " is still on its way at 0.1 s";
    // One frame past the 0.2 s end, so the final value is set and the hiding at the end has
    // happened.
    Until(start + 0.22f);
    const Vector3 end = r->anchoredPosition();
    EXPECT_FLOAT_EQ(c.x ? end.x : end.y, c.to) << c.name;
    EXPECT_FLOAT_EQ(c.x ? end.y : end.x, 300) << c.name << " leaves the other axis";
    EXPECT_FLOAT_EQ(end.z, 7) << c.name;
    EXPECT_EQ(Active(r), !c.hidesAtEnd) << c.name;
  }
  // Linear Y against the eased X: half-way in time is half-way in space only for Y.
  RectTransform* y = Panel({0, 100, 0});
  RectTransform* x = Panel({100, 0, 0});
  const float start = Time::time;
  Utils::MoveY(y, 0);
  Utils::MoveX(x, 0);
  Until(start + 0.1f);
  EXPECT_NEAR(Y(y), 50, 1.f);
  // Ease out quint covers 1 - 0.5^5 = 0.97 of the way at half time, leaving X near 3 where a
  // linear move would be at 50.
  EXPECT_LT(x->anchoredPosition().x, 10.f) << "ease out quint is nearly there at half time";
}

TEST_F(MotionTest, MoveYInOutDropsInStaysAndLeavesUpwards) {
  RectTransform* r = Panel({0, 500, 0});
  r->gameObject()->SetActive(false);
  // The flag asks for the initial second of delay, 0 is the Y to drop to and 3 the stay. The stay
  // counts from the start of the drop: drop from 1 to 1.2 s, leave from 1 + 3 = 4 s, hidden at 4.2
  // s.
  Utils::MoveYInOut(true, r, 0, 3);
  EXPECT_TRUE(Active(r));
  Until(0.98f);
  EXPECT_FLOAT_EQ(Y(r), 500) << "held back by the initial second";
  Until(1.1f);
  // Half of the 0.2 s drop, from 500 to 0; the tolerance of 10 is well under the 42 units covered
  // in one frame.
  EXPECT_NEAR(Y(r), 250, 10.f);
  Until(1.22f);
  EXPECT_FLOAT_EQ(Y(r), 0);
  Until(3.98f);
  EXPECT_FLOAT_EQ(Y(r), 0) << "stays until 4 s";
  Until(4.1f);
  EXPECT_NEAR(Y(r), 50, 5.f) << "leaves from where it is towards Y 100";
  EXPECT_TRUE(Active(r));
  Until(4.22f);
  EXPECT_FLOAT_EQ(Y(r), 100);
  EXPECT_FALSE(Active(r));

  RectTransform* now = Panel({0, 500, 0});
  const float start = Time::time;
  // Without the delay the drop starts at once. Leaving begins at 1 s from Y 20 towards 100, so at
  // 1.1 s the panel is half-way, at 60.
  Utils::MoveYInOut(false, now, 20, 1);
  Until(start + 0.22f);
  EXPECT_FLOAT_EQ(Y(now), 20);
  Until(start + 1.1f);
  EXPECT_NEAR(Y(now), 60, 5.f);
  Until(start + 1.22f);
  EXPECT_FALSE(Active(now));
}

// Pivot values 1 and 0 each select an anchor preset and apply the given position; another value,
// here 2, leaves anchors, pivot and position alone.
TEST_F(MotionTest, InfoArrowIsPlacedByItsPivotRuleThenBouncesThreeTimes) {
  struct Case {
    int pivot;
    Vector2 anchor;         // anchors and pivot afterwards
    Vector3 placed;         // anchored position the bounce starts from
  } cases[] = {
      {1, {0.5f, 0}, {125, 140, 0}},
      {0, {1, 1}, {125, 140, 0}},
      {2, {0.25f, 0.75f}, {40, 60, 0}},  // left as it was
  };
  for (const Case& c : cases) {
    RectTransform* arrow = RectTransform::Create("arrow", root);
    // These anchors match neither preset, so both a preset that was not applied and one applied by
    // mistake are noticed.
    arrow->SetAnchorsAndPivot({0.25f, 0.75f});
    arrow->SetAnchoredPosition({40, 60, 0});
    arrow->gameObject()->SetActive(false);
    const float start = Time::time;
    Utils::AnimateInfoArrow(-90, arrow, {125, 140, 0}, {125, 110, 0}, c.pivot);
    EXPECT_TRUE(Active(arrow));
    EXPECT_EQ(arrow->anchorMin(), c.anchor) << "pivot " << c.pivot;
    EXPECT_EQ(arrow->anchorMax(), c.anchor) << "pivot " << c.pivot;
    EXPECT_EQ(arrow->pivot(), c.anchor) << "pivot " << c.pivot;
    EXPECT_EQ(arrow->transform()->rotation(), Quaternion::Euler(0, 0, -90));
    ExpectAt(arrow, c.placed, "placed");
    // Each leg lasts 0.5 s. Odd legs end at the second point and even ones back at the starting
    // position, so the arrow with pivot 2 swings between (40, 60) and (125, 110).
    for (int leg = 1; leg <= 6; ++leg) {
      Until(start + 0.5f * leg);
      ExpectAt(arrow, leg % 2 ? Vector3{125, 110, 0} : c.placed, "leg " + std::to_string(leg));
      // The arrow is hidden as the last leg ends, so it must still be active after leg 5, at 2.5
      // s.
      EXPECT_EQ(Active(arrow), leg < 6) << "hidden after the sixth leg (3 s), pivot " << c.pivot;
    }
  }
}

TEST_F(MotionTest, FadesTakeAFewFramesAndFadingOutHidesAfterwards) {
  RectTransform* bg = Panel();
  bg->GetComponent<Image>()->color.a = 0.f;
  bg->gameObject()->SetActive(false);
  Utils::FadeInImage(bg, 0.8f);
  EXPECT_TRUE(Active(bg));
  Until(0.16f);
  EXPECT_FLOAT_EQ(Alpha(bg), 0.8f);

  float start = Time::time;
  Utils::FadeOutImage(bg);
  Until(start + 0.1f);
  // The fade out takes 0.15 s, so after 0.1 s a third of the alpha is left: 0.8 / 3 = 0.27.
  EXPECT_NEAR(Alpha(bg), 0.8f / 3, 0.03f);
  EXPECT_TRUE(Active(bg)) << "visible while it fades";
  // Still inside the 0.15 s fade; hiding the image early would cut off its last frames.
  Until(start + 0.13f);
  EXPECT_TRUE(Active(bg));
  Until(start + 0.17f);
  EXPECT_FLOAT_EQ(Alpha(bg), 0.f);
  EXPECT_FALSE(Active(bg));

  // Called on the image that the fade out has just hidden, at alpha 0, and without a target alpha.
  Utils::FadeInImage(bg);
  start = Time::time;
  Until(start + 0.17f);
  EXPECT_FLOAT_EQ(Alpha(bg), 0.9f) << "the default fade-in target";
  start = Time::time;
  // Here the fade goes down, from 0.9 to 0.5: the target may lie below the current alpha.
  Utils::FadeInGameBackground(bg, 0.5f);
  Until(start + 0.16f);
  EXPECT_GT(Alpha(bg), 0.5f) << "the game background takes 0.2 s";
  Until(start + 0.21f);
  EXPECT_FLOAT_EQ(Alpha(bg), 0.5f);
}

TEST_F(MotionTest, MoneyTextFlashesGrowsAndReturns) {
  RectTransform* r = RectTransform::Create("money", root);
  Text* text = r->gameObject()->AddComponent<Text>();
  // The tint is set at once, before a frame has passed. The scale grows linearly to 1.1 in the
  // first second and returns in the next, with the text white again by the peak.
  Utils::MoneyTextAnimUp(text);
  EXPECT_EQ(Color32(text->color), (Color32{50, 255, 0, 255}));
  Until(0.5f);
  EXPECT_NEAR(r->transform()->localScale().x, 1.05f, 0.002f);
  Until(1.01f);
  EXPECT_EQ(text->color, Color::white);
  EXPECT_NEAR(r->transform()->localScale().x, 1.1f, 0.002f);
  // Growth leaves Z at 1.
  EXPECT_FLOAT_EQ(r->transform()->localScale().z, 1.f);
  Until(2.02f);
  EXPECT_EQ(r->transform()->localScale(), Vector3::one);

  Utils::MoneyTextAnimDown(text);
  EXPECT_EQ(Color32(text->color), (Color32{255, 0, 0, 255}));
  float start = Time::time;
  Until(start + 2.02f);
  EXPECT_EQ(text->color, Color::white);

  start = Time::time;
  // A quicker and larger pulse: up to 1.2 in 0.3 s and back in another 0.3 s.
  Utils::SimpleTextUp(text);
  Until(start + 0.3f);
  EXPECT_NEAR(r->transform()->localScale().x, 1.2f, 0.002f);
  Until(start + 0.62f);
  EXPECT_EQ(r->transform()->localScale(), Vector3::one);
}

TEST_F(MotionTest, ScaleFoldsOneObjectAndUnfoldsTheOther) {
  GameObject* up = GameObject::Create("up");
  GameObject* down = GameObject::Create("down");
  // A Y scale of 0 is the folded state, from which the object has to unfold to 1.
  up->transform()->SetLocalScale({1, 0, 1});
  up->SetActive(false);
  // The second argument folds first, for 0.2 s; then it is hidden and the first argument is shown
  // and unfolds for another 0.2 s.
  Utils::Scale(up, down);
  Until(0.1f);
  EXPECT_FALSE(up->activeSelf()) << "the second object waits for the first to fold";
  Until(0.21f);
  EXPECT_FALSE(down->activeSelf());
  EXPECT_FLOAT_EQ(down->transform()->localScale().y, 0.f);
  EXPECT_TRUE(up->activeSelf());
  Until(0.42f);
  EXPECT_FLOAT_EQ(up->transform()->localScale().y, 1.f);

  float start = Time::time;
  // ScaleDown and ScaleUp are the two halves of Scale used alone, 0.2 s each, with the same hiding
  // and showing.
  Utils::ScaleDown(up);
  Until(start + 0.21f);
  EXPECT_FALSE(up->activeSelf());
  start = Time::time;
  Utils::ScaleUp(up);
  EXPECT_TRUE(up->activeSelf());
  Until(start + 0.21f);
  EXPECT_FLOAT_EQ(up->transform()->localScale().y, 1.f);

  GameObject* target = GameObject::Create("target");
  target->transform()->SetPosition({10, 0, 0});
  start = Time::time;
  // The move takes 1.5 s and ends at the target's world position; up starts at the origin, so X is
  // 5 at 0.75 s.
  Utils::Move(up, target);
  Until(start + 0.75f);
  EXPECT_NEAR(up->transform()->position().x, 5, 0.2f) << "ease in-out sine is half-way at half time";
  Until(start + 1.51f);
  EXPECT_EQ(up->transform()->position(), Vector3(10, 0, 0));

  Utils::Scale(nullptr, nullptr);  // missing objects are skipped
  Utils::MoveY(nullptr, 0);
}

TEST_F(MotionTest, CompleteAnimationSlidesItsRectanglesInOneByOne) {
  RectTransform* panel = RectTransform::Create("panel", root);
  // The slide starts when the component becomes enabled. Keeping the panel inactive while rows are
  // added means the list is complete by then.
  panel->gameObject()->SetActive(false);
  auto* anim = panel->gameObject()->AddComponent<Tarvello::CompleteAnimation>();
  RectTransform* rows[3];
  for (auto*& row : rows) {
    row = RectTransform::Create("row", panel);
    row->SetAnchoredPosition({-1000, 0, 0});
    row->gameObject()->SetActive(false);
    anim->slidingObjects.emplace_back(row);
  }
  panel->gameObject()->SetActive(true);
  Until(0.78f);
  for (auto* row : rows) EXPECT_FALSE(Active(row)) << "nothing before 0.8 s";
  // Row i starts at 0.8 + 0.3 i and arrives 0.3 s later.
  for (int i = 0; i < 3; ++i) {
    // Rows begin at 0.8, 1.1 and 1.4 s, so each later row starts as the one before it arrives, and
    // the last arrives at 1.7 s.
    const float begins = 0.8f + 0.3f * i;
    Until(begins + 0.02f);
    EXPECT_TRUE(Active(rows[i])) << "row " << i;
    // The last row has no successor to look at.
    if (i < 2) {
      EXPECT_FALSE(Active(rows[i + 1])) << "row " << i + 1 << " waits";
    }
    Until(begins + 0.1f);
    // A third of the way through, the usual ease in back curve is at about -0.09, which puts X
    // near -1089.
    EXPECT_LT(rows[i]->anchoredPosition().x, -1000.f) << "ease in back first pulls away";
    Until(begins + 0.3f + 0.001f);
    EXPECT_FLOAT_EQ(rows[i]->anchoredPosition().x, 0.f) << "row " << i;
  }

  // Showing the panel again replays the slide from wherever the rows are.
  for (auto* row : rows) row->SetAnchoredPosition({-1000, 0, 0});
  // Hiding and showing is what restarts the sequence; the rows themselves stay active this time.
  panel->gameObject()->SetActive(false);
  panel->gameObject()->SetActive(true);
  const float start = Time::time;
  // The last row arrives 0.8 + 3 x 0.3 = 1.7 s after the panel is shown.
  Until(start + 1.71f);
  for (auto* row : rows) EXPECT_FLOAT_EQ(row->anchoredPosition().x, 0.f);

  // This panel is active already, so the sequence starts with an empty list.
  auto* empty = RectTransform::Create("empty", root)->gameObject()->AddComponent<Tarvello::CompleteAnimation>();
  (void)empty;
  Until(Time::time + 1.f);  // waits and ends without touching anything
}

TEST_F(MotionTest, SpinnersTurnWhileEnabledAndStopWhenDisabled) {
  RectTransform* wheel = RectTransform::Create("wheel", root);
  // Hidden while the component is added, so that the spin starts with SetActive(true).
  wheel->gameObject()->SetActive(false);
  auto* rotate = wheel->gameObject()->AddComponent<Tarvello::RotateUI>();
  wheel->gameObject()->SetActive(true);
  Until(2.5f);
  EXPECT_EQ(wheel->transform()->localRotation(), Quaternion::Euler(0, 0, 90)) << "a turn every 10 s by default";
  // One full turn later the angle is the same again, which a rotation that ended after a single
  // turn would also show; the IsTweening check below covers only the stop.
  Until(12.5f);
  EXPECT_EQ(wheel->transform()->localRotation(), Quaternion::Euler(0, 0, 90)) << "turning for ever";
  wheel->gameObject()->SetActive(false);
  // A hidden object must not keep a running tween, or showing it again would add a second one.
  EXPECT_FALSE(Tween::IsTweening(wheel->gameObject()));

  // New settings are written while the wheel is hidden, so the next enable picks them up.
  rotate->time = 2;
  rotate->y = 40;
  wheel->SetAnchoredPosition({15, 0, 0});
  float start = Time::time;
  wheel->gameObject()->SetActive(true);
  Until(start + 0.08f);
  EXPECT_FLOAT_EQ(wheel->anchoredPosition().y, 0.f) << "Y is set only after 0.1 s";
  Until(start + 0.12f);
  // X keeps its 15: the delayed placement changes Y alone.
  EXPECT_EQ(wheel->anchoredPosition(), Vector3(15, 40, 0));

  RectTransform* shine = RectTransform::Create("shine", root);
  shine->gameObject()->AddComponent<Tarvello::ShineAnim>();
  start = Time::time;
  Until(start + 5.f);
  // Half a turn in 5 s, the same pace as the wheel's default. This object was active when the
  // component was added, so it spins without being shown first.
  EXPECT_EQ(shine->transform()->rotation(), Quaternion::Euler(0, 0, 180));
  shine->gameObject()->SetActive(false);
  EXPECT_FALSE(Tween::IsTweening(shine->gameObject()));
}

}  // namespace
