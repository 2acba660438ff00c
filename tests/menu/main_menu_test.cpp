// The main menu's flow: back key, Play with its saves and loading bar, leaving the garage and the
// part bars, and the money counter.
#include <gtest/gtest.h>

#include <functional>

#include "menu_fixture.h"
#include "platform/tween/tween.h"

namespace {

// The guard under test is isFirstScene, not which panel is visible: the settings pop-up is never
// closed here, yet the same key opens the quit pop-up once the flag is set by hand.
TEST_F(MenuTest, BackKeyAsksOnlyFromTheMainScreenAndOnlyOnce) {
  LoadMenu();
  menu->OpenSettings();
  PressKey(KeyCode::Escape);
  EXPECT_FALSE(Shown(ui->quitPop)) << "a pop-up is open";

  menu->SetIsFirstSceneTrue();
  PressKey(KeyCode::Escape);
  // The pop-up rests at y 500, so it needs these frames to finish its slide before the exact check
  // for 0.
  Step(30);
  EXPECT_TRUE(Shown(ui->quitPop));
  EXPECT_FLOAT_EQ(ui->quitPop->anchoredPosition().y, 0);
  EXPECT_FALSE(menu->isFirstScene);

  // A second press while it shows changes nothing; cancelling brings the main screen back.
  PressKey(KeyCode::Escape);
  EXPECT_TRUE(Shown(ui->quitPop));
  EXPECT_FALSE(menu->isFirstScene);
  EXPECT_FALSE(engine.quitRequested());
  menu->CancelQuit();
  Step(30);
  EXPECT_TRUE(menu->isFirstScene);
  EXPECT_FALSE(Shown(ui->quitPop));
  EXPECT_FALSE(Shown(ui->blackBackground));
}

TEST_F(MenuTest, PlayStartsTheHighestUnlockedLevelAfterSavingBothFiles) {
  LoadMenu();
  SaveManager::instance->unlockedLevels = 12;
  menu->Play();
  EXPECT_FALSE(menu->isFirstScene);
  EXPECT_TRUE(ui->loading->activeSelf());
  EXPECT_EQ(SaveManager::instance->selectedLevel, 12);
  // The load takes an unspecified number of frames. Ten is the limit, so a load that never ends
  // fails the assertion below instead of hanging the test.
  for (int i = 0; i < 10 && engine.activeSceneIndex() != 1; ++i) Step();
  ASSERT_EQ(engine.activeSceneIndex(), 1);
  EXPECT_EQ(levelBuilds, 1);
  // The flag was sampled while the level was being built, so it shows that both files existed by
  // then and not merely at the end of the test.
  EXPECT_TRUE(filesAtLevelStart);

  // The profile store survives; the menu's next copy of it gives way.
  SaveManager* kept = SaveManager::instance;
  // Loading the menu again runs BuildMenu, which creates a second SaveManager. The instance must
  // still be the first object, with its selected level of 12 intact.
  engine.LoadScene(0);
  Step();
  EXPECT_EQ(SaveManager::instance.get(), kept);
  EXPECT_EQ(kept->selectedLevel, 12);
}

TEST_F(MenuTest, LoadingBarFollowsTheLoad) {
  LoadMenu();
  menu->Play();
  float last = -1;
  bool grew = false;
  while (engine.activeSceneIndex() != 1 && Time::frameCount < 100) {
    Step();
    // The level's builder makes no widgets, so once the switch has happened ui must not be read:
    // it belongs to the menu scene.
    if (engine.activeSceneIndex() == 1) break;
    grew = grew || ui->loadingImg->fillAmount > last;
    last = ui->loadingImg->fillAmount;
  }
  EXPECT_TRUE(grew);
}

TEST_F(MenuTest, LeavingTheCarShopShowsTheOwnCarAndSavesBothFiles) {
  LoadMenu();
  int shown = 0;
  // Stands in for the garage and counts the calls. The counter is captured by reference, so the
  // hook must not run after the test body ends.
  menu->showPlayerCar = [&] { ++shown; };
  menu->BuyCars();
  Step(30);
  EXPECT_TRUE(Shown(ui->buyCars));
  EXPECT_TRUE(Shown(ui->nextCar));
  EXPECT_FALSE(Shown(ui->mainButtons));
  EXPECT_FALSE(Shown(ui->taskButton));

  menu->BackBuyCars();
  Step(30);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(menu->isFirstScene);
  EXPECT_TRUE(std::filesystem::exists(dataDir.path() + "/gd"));
  EXPECT_TRUE(std::filesystem::exists(dataDir.path() + "/cd"));
  EXPECT_FALSE(Shown(ui->buyCars));
  EXPECT_FALSE(Shown(ui->previousCar));
  EXPECT_TRUE(Shown(ui->mainButtons));
  // 20 is the rest position given by the fixture. An active flag alone would not show that the
  // button had slid back.
  EXPECT_FLOAT_EQ(ui->taskButton->anchoredPosition().x, 20);
}

TEST_F(MenuTest, PartBarsGoBackToTheCustomisationBar) {
  LoadMenu();
  struct Case {
    std::function<void()> open, back;
    RectTransform* bar;
  };
  // A member cannot be captured by name, so the lambdas copy this local pointer. It stays valid
  // because the scene is not loaded again in this test.
  MainMenu* m = menu;
  const Case cases[] = {{[m] { m->OpenCarColorMenu(); }, [m] { m->BackCarColor(); }, ui->carColors},
                        {[m] { m->OpenWrapMenu(); }, [m] { m->BackWrap(); }, ui->wraps},
                        {[m] { m->OpenWindowColorMenu(); }, [m] { m->BackWindowColor(); }, ui->windowColors},
                        {[m] { m->OpenRimMenu(); }, [m] { m->BackRim(); }, ui->rims}};
  int restored = 0;
  menu->restoreCarParts = [&] { ++restored; };
  // The part bars are reached from the customisation bar. Each pass ends with that bar shown
  // again, so the next case starts from the same state.
  menu->Customize();
  Step(30);
  for (const Case& c : cases) {
    c.open();
    Step(30);
    RectTransform* bar = c.bar;
    EXPECT_TRUE(Shown(bar));
    EXPECT_FALSE(Shown(ui->customize));
    EXPECT_FALSE(Shown(ui->nextCar)) << "the arrows end hidden even when they were";
    ui->buyPart->SetActive(true);  // a previewed part on offer

    c.back();
    Step(30);
    EXPECT_FALSE(Shown(bar));
    // Back at the fixture's y of -100, so the next opening slides in from the right place.
    EXPECT_FLOAT_EQ(bar->anchoredPosition().y, -100);
    EXPECT_TRUE(Shown(ui->customize));
    EXPECT_FALSE(ui->buyPart->activeSelf());
    EXPECT_FALSE(menu->isFirstScene);
  }
  // One restore for each way back: four cases, four calls.
  EXPECT_EQ(restored, 4);
}

TEST_F(MenuTest, BuyCarsHidesTheTaskArrowOnlyWhenItShows) {
  LoadMenu();
  // The fixture creates the arrow inactive. Without this line the check below would pass even if
  // BuyCars did nothing.
  ui->taskInfoArrow->gameObject()->SetActive(true);
  menu->BuyCars();
  EXPECT_FALSE(ui->taskInfoArrow->gameObject()->activeSelf());
  EXPECT_FALSE(ui->buyCarButton);  // none in this scene: skipped
}

TEST_F(MenuTest, FirstFrameWritesMoneyAndLevel) {
  LoadMenu();
  SaveManager::instance->PlayerMoney(1000000);
  SaveManager::instance->unlockedLevels = 7;
  // The amounts are set on the surviving profile before the new menu is built, and one frame later
  // the texts must already hold the final values, with no count-up from 0. BuildMenu has by then
  // pointed ui at the new widgets.
  engine.LoadScene(0);
  Step();
  EXPECT_EQ(ui->moneyText->text, Format::N0(1000000));
  EXPECT_EQ(ui->levelNumText->text, "7");
}

TEST_F(MenuTest, MoneyCounterCountsDownAndStaysStillWhenUnchanged) {
  LoadMenu();
  SaveManager* sm = SaveManager::instance;
  sm->PlayerMoney(100);
  Step(150);  // the count-up from 0 is over
  sm->PlayerMoney(50);
  // Six frames into the change the number is already final while the red colour and the enlarged
  // scale are still running.
  Step(6);
  EXPECT_EQ(ui->moneyText->text, "50");
  EXPECT_EQ(Color32(ui->moneyText->color), Color32(255, 0, 0, 255));
  EXPECT_GT(ui->moneyText->transform()->localScale().x, 1.f);
  Step(150);
  EXPECT_EQ(Color32(ui->moneyText->color), Color32(255, 255, 255, 255));

  // Writing the same amount again must start no tween, so the scale stays at exactly 1.
  sm->PlayerMoney(50);
  Step(6);
  EXPECT_FALSE(Tween::IsTweening(ui->moneyText->gameObject()));
  EXPECT_FLOAT_EQ(ui->moneyText->transform()->localScale().x, 1.f);
}

TEST(MoneyText, OneMillionHasGroupSeparators) {
  // The culture is passed explicitly, so the result does not depend on the locale of the machine
  // that runs the test.
  EXPECT_EQ(Format::N0(1000000, Culture::FromLocale("en_US")), "1,000,000");
  EXPECT_EQ(Format::N0(1000000, Culture::FromLocale("de_DE")), "1.000.000");
}

}  // namespace
