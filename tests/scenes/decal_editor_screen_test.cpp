// The decal editor's screen as the menu builds it: the limit of layers per area and its counter,
// switching areas with the view buttons, leaving the edit panel by back or by OK, and the locks.
#include <string>
#include <vector>

#include "decals/decal_layer.h"
#include "decals/decal_system_ui.h"
#include "decals/decal_touch.h"
#include "decals/decals_controller.h"
#include "menu/widgets.h"
#include "platform/assets/assets.h"
#include "platform/ui/ui.h"
#include "profile/catalogue.h"
#include "scenes/decal_editor_screen.h"
#include "support/headless_engine.h"

namespace {

using namespace DecalSystem;

// Builds the whole screen on a bare canvas with the shipped catalogue and runs one frame before
// taking the two singletons. Tests then act through the buttons' handlers and compare the
// controller's layers with what the screen shows.
class DecalEditorScreenTest : public EngineTest {
 protected:
  DecalEditorScreenTest() {
    RectTransform* root = widgets::MakeCanvas("Menu Canvas")->rectTransform();
    DecalEditorScreen::Build(root, nullptr, Catalogue::Shipped());
    Step();
    ui = DecalSystemUI::instance;
    dc = DecalsController::instance;
  }

  // Fires the click event itself, with no touch passing through the UI, so whether a button is
  // interactable has to be checked separately.
  static void Press(Button* b) {
    ASSERT_NE(b, nullptr);
    b->onClick.Invoke();
  }
  std::string Counter() const { return ui->layerCountText->text; }
  // Add, then thumbnail `image` of the category open (Basic, free): a provisional layer.
  void Place(int image = 0) {
    // Pressing add comes first, then the thumbnail. The pending asset loads are finished and a
    // frame is run, so callers see the settled state without stepping themselves.
    Press(ui->addLayerButton);
    ui->OnThumbnailClicked(image);
    Assets::WaitAll();
    Step();
  }
  void PlaceAndConfirm(int image = 0) {
    Place(image);
    Press(ui->editOkButton);
  }
  // The button of the layer shown `k` places below the top of the current list.
  Button* ListButton(int k) const {
    // Looks the container up on each call because every area has its own list. Past the end it
    // gives null, which Press reports as a failure.
    RectTransform* list = ui->CurrentLayerContainer();
    return list && k < list->transform()->childCount() ? list->transform()->GetChild(k)->gameObject()->GetComponent<Button>()
                                                       : nullptr;
  }
  // A missing button or a missing mark counts as not selected.
  static bool Selected(Button* b) {
    Transform* mark = b ? b->transform()->Find("Selected") : nullptr;
    return mark && mark->gameObject()->activeSelf();
  }
  // Areas go by the controller's index: the right side is 0 and the left side is 2.
  int Layers(int area) const { return static_cast<int>(dc->uvAreas[area].layers.size()); }

  DecalSystemUI* ui = nullptr;
  DecalsController* dc = nullptr;
};

TEST_F(DecalEditorScreenTest, TenLayersFillAnAreaAndTheCounterFollows) {
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(dc->GetAreaIndex(dc->GetCurrentArea()), 2) << "the editor starts on the left side";
  EXPECT_EQ(Counter(), "0/10");
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(ui->addLayerButton->interactable) << "with " << i << " layers";
    // Gives images 0 to 7, then 0 and 1 again: the limit counts layers, and one image may be used
    // more than once.
    PlaceAndConfirm(i % 8);
    EXPECT_EQ(Counter(), std::to_string(i + 1) + "/10");
  }
  EXPECT_FALSE(ui->addLayerButton->interactable) << "ten is the limit";
  EXPECT_EQ(Layers(2), 10);
  // Choosing a layer in the list opens it for editing, and delete then acts on that layer.
  Press(ListButton(3));
  Press(ui->editDeleteButton);
  EXPECT_EQ(Counter(), "9/10");
  EXPECT_TRUE(ui->addLayerButton->interactable);
  EXPECT_EQ(Layers(2), 9);
  // No frame is run after the delete, so the button must have left the list by the time the
  // handler returns.
  EXPECT_EQ(ui->CurrentLayerContainer()->transform()->childCount(), 9);
}

TEST_F(DecalEditorScreenTest, AViewButtonSwitchesTheAreaItsListAndCounter) {
  PlaceAndConfirm();  // left side, area 2
  RectTransform* leftList = ui->CurrentLayerContainer();
  Press(ui->rightViewButton);
  RectTransform* rightList = ui->CurrentLayerContainer();
  EXPECT_EQ(dc->GetAreaIndex(dc->GetCurrentArea()), 0);
  EXPECT_NE(leftList, rightList);
  EXPECT_FALSE(leftList->gameObject()->activeSelf());
  EXPECT_TRUE(rightList->gameObject()->activeSelf());
  EXPECT_EQ(Counter(), "0/10");
  PlaceAndConfirm(1);
  PlaceAndConfirm(2);
  Press(ListButton(1));
  ASSERT_NE(dc->GetCurrentLayer(), nullptr);
  EXPECT_TRUE(Selected(ListButton(1))) << "the list marks the layer being edited";
  EXPECT_FALSE(Selected(ListButton(0)));
  Press(ui->leftViewButton);
  EXPECT_EQ(dc->GetCurrentLayer(), nullptr) << "a view change ends the editing";
  // The left side still has the one layer placed at the start; the two on the right are not
  // counted here.
  EXPECT_EQ(Counter(), "1/10");
  EXPECT_TRUE(leftList->gameObject()->activeSelf());
  EXPECT_FALSE(rightList->gameObject()->activeSelf());
  EXPECT_EQ(Layers(0), 2);
  EXPECT_EQ(Layers(2), 1);
  // Only the chosen view's mark shows.
  EXPECT_TRUE(ui->ViewMark(0)->gameObject()->activeSelf());
  // Marks are not numbered like areas: the left view has mark 0 although its area is 2.
  EXPECT_FALSE(ui->ViewMark(1)->gameObject()->activeSelf());
  EXPECT_FALSE(ui->ViewMark(2)->gameObject()->activeSelf());
}

TEST_F(DecalEditorScreenTest, BackTakesANewDecalAwayButKeepsAChosenOne) {
  PlaceAndConfirm(4);
  // Kept to compare identity at the end: it shows that the first layer is still the same object,
  // not a copy.
  const DecalLayer* kept = dc->uvAreas[2].layers.back().get();
  struct Case {
    const char* what;
    bool fromList;  // choose the layer in the list instead of placing a new one
    bool ok;        // leave by OK, else by back
    int layers;     // in the area afterwards
  };
  // The cases run on one screen and build on each other, so their order matters. From one layer, a
  // new decal makes two and back returns to one; a new one left by OK stays, giving two; the
  // chosen ones change nothing.
  const Case cases[] = {
      {"new, back", false, false, 1},
      {"new, OK", false, true, 2},
      {"chosen, back", true, false, 2},
      {"chosen, OK", true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fromList) {
      Press(ListButton(0));
      EXPECT_FALSE(ui->IsPriced());
    } else {
      Place(5);
      // A decal just placed counts as priced even from the free category, while one chosen from
      // the list does not.
      EXPECT_TRUE(ui->IsPriced());
    }
    // Taken before the panel is left, to find this layer's button afterwards.
    const DecalLayer* current = dc->GetCurrentLayer();
    ASSERT_NE(current, nullptr);
    if (c.ok) {
      Press(ui->editOkButton);
    } else {
      ui->BackDecalEdit();
    }
    EXPECT_EQ(Layers(2), c.layers);
    EXPECT_EQ(Counter(), std::to_string(c.layers) + "/10");
    EXPECT_EQ(ui->CurrentLayerContainer()->transform()->childCount(), c.layers) << "one button per layer";
    EXPECT_FALSE(dc->decalTouch->canGetInput) << "leaving the panel stops the gestures";
    if (c.ok) {
      EXPECT_FALSE(Selected(ListButton(0))) << "OK leaves no layer marked";
    }
    // Holds only for the "new, OK" case, the one in which a new layer remains.
    if (c.layers == 2 && !c.fromList) {
      EXPECT_EQ(ListButton(0), ui->LayerButton(current)) << "the newest layer heads the list";
    }
  }
  // New layers are appended, so the oldest stays at the front of the area, whereas the list shows
  // the newest at the top.
  EXPECT_EQ(dc->uvAreas[2].layers.front().get(), kept);
}

TEST_F(DecalEditorScreenTest, LeavingTheEditorTakesBackADecalNotConfirmed) {
  PlaceAndConfirm();
  ui->SetCategoryOnClick("Numbers");  // a priced category
  Place(3);
  ASSERT_TRUE(ui->IsPriced());
  ASSERT_EQ(Layers(2), 2);
  // Closes the screen with the edit panel still open, neither OK nor back having been pressed. The
  // confirmed layer stays and the provisional one goes.
  DecalEditorScreen::Close();
  EXPECT_EQ(Layers(2), 1) << "an unpaid decal is not kept";
  EXPECT_FALSE(ui->IsPriced());
}

TEST_F(DecalEditorScreenTest, TheLocksLeaveOneAxisAndShowTheirMark) {
  DecalTouch* touch = dc->decalTouch;
  struct Case {
    std::vector<char> presses;
    bool onlyX, onlyY;  // the gestures' scaling afterwards
  };
  // A press toggles its own lock and releases the other, so at most one is on. X, Y leaves Y; a
  // further Y leaves none, and a further X instead leaves X.
  const Case cases[] = {
      {{'X'}, true, false},
      {{'Y'}, false, true},
      {{'X', 'Y'}, false, true},
      {{'X', 'Y', 'Y'}, false, false},
      {{'Y', 'X'}, true, false},
      {{'X', 'X'}, false, false},
      {{'X', 'Y', 'X'}, true, false},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (char p : c.presses) trace += p;
    SCOPED_TRACE(trace);
    // Start unlocked.
    if (ui->IsLockedX()) Press(ui->lockXButton);
    // Only a lock that is on is pressed, since pressing a free one would set it. The screen is
    // shared by the cases, so the previous one may have left a lock on.
    if (ui->IsLockedY()) Press(ui->lockYButton);
    ASSERT_FALSE(touch->IsOnlyX() || touch->IsOnlyY());
    for (char p : c.presses) Press(p == 'X' ? ui->lockXButton : ui->lockYButton);
    EXPECT_EQ(touch->IsOnlyX(), c.onlyX);
    EXPECT_EQ(touch->IsOnlyY(), c.onlyY);
    // The lock is held in the gestures and shown by the screen's own state and its mark; all three
    // must agree after every sequence.
    EXPECT_EQ(ui->IsLockedX(), c.onlyX);
    EXPECT_EQ(ui->IsLockedY(), c.onlyY);
    EXPECT_EQ(ui->LockXMark()->gameObject()->activeSelf(), c.onlyX);
    EXPECT_EQ(ui->LockYMark()->gameObject()->activeSelf(), c.onlyY);
  }
}

}  // namespace
