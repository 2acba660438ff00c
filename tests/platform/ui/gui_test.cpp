#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

// Draws a column of help buttons every frame, as a debugging overlay would.
struct HelpOverlay : Component {
  std::vector<std::string> labels{"WASD - move", "E - get in the car", "Space - jump"};
  std::vector<int> clicks = std::vector<int>(3, 0);
  GUISkin skin;
  void Update() override {
    GUI::skin = &skin;
    for (int i = 0; i < 3; ++i)
      if (GUI::Button(Rect{0, 30.f * i, 250, 30}, labels[i])) ++clicks[i];
    GUI::skin = nullptr;
  }
};

class GUITest : public UITest {};

TEST_F(GUITest, ButtonsClickWhereTheyAreDrawnFromTheTopLeft) {
  auto* overlay = GameObject::Create("help")->AddComponent<HelpOverlay>();
  overlay->skin.fontSize = 12;
  Step();
  // The second button covers y 30..60 from the top edge: screen y 690..660.
  Tap({100, 720 - 45});
  EXPECT_EQ(overlay->clicks, (std::vector<int>{0, 1, 0}));

  Touch(TouchPhase::Began, {100, 720 - 15});  // down on the first, up on the third
  Touch(TouchPhase::Moved, {100, 720 - 75});
  Touch(TouchPhase::Ended, {100, 720 - 75});
  EXPECT_EQ(overlay->clicks, (std::vector<int>{0, 1, 0}));

  // Drawn over the game's canvases, one panel and one label per call, in the skin's size.
  auto* gui = GameObject::Find("GUI");
  ASSERT_NE(gui, nullptr);
  const auto labels = gui->GetComponentsInChildren<Text>();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[2]->text, "Space - jump");
  EXPECT_EQ(labels[2]->fontSize, 12);
  EXPECT_GT(gui->GetComponent<Canvas>()->sortingOrder, canvas->sortingOrder);
  Vector3 w[4];
  labels[0]->rectTransform()->parentRect()->GetWorldCorners(w);
  EXPECT_NEAR(w[1].y, 720, 1e-3) << "the first button touches the top edge";

  overlay->SetEnabled(false);  // no calls: nothing drawn
  Step();
  EXPECT_TRUE(gui->GetComponentsInChildren<Text>().empty());
}

}  // namespace
