// Tasks: the level rules, paying once, the rows and their container, and the row actions.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "platform/storage/storage.h"
#include "profile/constants.h"

namespace {

class TaskTest : public MenuTest {
 protected:
  // Returns to the menu with this many levels unlocked.
  void MenuWithUnlocked(int levels) {
    // The profile store survives the load, so the new menu sees this count in its first frame. The
    // fixture's pointers refer to the new scene afterwards.
    SaveManager::instance->unlockedLevels = levels;
    engine.LoadScene(0);
    Step();
  }
  // The true includes inactive objects, so rows are found even while the pop-up is hidden.
  std::vector<TaskListing*> Rows() { return ui->taskContent->gameObject()->GetComponentsInChildren<TaskListing>(true); }
};

TEST_F(TaskTest, LevelTasksCompleteOnceMoreThanTheirCountIsUnlocked) {
  struct Case {
    int unlocked;
    bool level10, level30;
    int money;
  };
  // The count must be exceeded: 10 unlocked levels leave level10 open and 11 complete it. The
  // profile is shared by all four cases, so the money adds up: 2500 at 11, still 2500 at 30, and
  // 2500 + 8000 = 10500 at 31.
  const Case cases[] = {{10, false, false, 0}, {11, true, false, 2500}, {30, true, false, 2500}, {31, true, true, 10500}};
  LoadMenu();
  for (const Case& c : cases) {
    MenuWithUnlocked(c.unlocked);
    EXPECT_EQ(TaskManager::GetTaskState("level10"), c.level10) << c.unlocked;
    EXPECT_EQ(TaskManager::GetTaskState("level30"), c.level30) << c.unlocked;
    EXPECT_EQ(SaveManager::instance->PlayerMoney(), c.money) << "each reward is paid once";
  }
}

TEST_F(TaskTest, CompletedLevelTaskIsAnnouncedAfterASecondAndSaved) {
  LoadMenu();
  MenuWithUnlocked(11);
  // Checked before the delay has run, so saving must not wait for the announcement.
  EXPECT_TRUE(std::filesystem::exists(dataDir.path() + "/gd"));
  Step(50);
  EXPECT_FLOAT_EQ(ui->taskInfoPop->anchoredPosition().y, 100) << "held back by a second";
  Step(30);
  EXPECT_FLOAT_EQ(ui->taskInfoPop->anchoredPosition().y, -96) << "below the counters";
  EXPECT_TRUE(Shown(ui->taskInfoPop));
}

TEST_F(TaskTest, UnknownTaskIsStoredWithoutReward) {
  LoadMenu();
  // No entry in the task list has this name, so there is no reward to look up, but the state is
  // still kept under the name.
  tasks->SetTaskState("nosuchtask");
  EXPECT_TRUE(TaskManager::GetTaskState("nosuchtask"));
  EXPECT_EQ(SaveManager::instance->PlayerMoney(), 0);
}

TEST_F(TaskTest, TheRewardIsPaidAndSavedBeforeTheTaskIsMarkedDone) {
  LoadMenu();
  // Only 100 below the limit, so the reward of 1500 does not fit and the sum must stop at
  // kMaxMoney.
  SaveManager::instance->playerMoney = SaveManager::kMaxMoney - 100;
  // What a kill right after the save would leave on disk: the reward saved, the task still open.
  bool sawSave = false;
  // The sink is called from within SetTaskState when the profile is saved, which lets the test
  // look at the state between the two steps. In the opposite order, a kill at this point would
  // lose the reward for good.
  GameEvent::SetSink([&](const std::string& json) {
    if (json.find("\"profileSave\"") == std::string::npos) return;
    sawSave = true;
    EXPECT_FALSE(TaskManager::GetTaskState("buynewcar"));
    // A separate store reads the file itself, so the check does not depend on the values in
    // memory.
    SaveFileStore store;
    store.SetPassword(Constants::ENCODE_PASSWORD());
    GameData gd;
    ASSERT_TRUE(store.Load(Constants::GAME_DATA_FILE, gd));
    EXPECT_EQ(gd.playerMoney, SaveManager::kMaxMoney) << "the reward saturates at the file's largest value";
  });
  tasks->SetTaskState("buynewcar");
  // The sink refers to locals of this test and must be detached before they go out of scope.
  GameEvent::SetSink(nullptr);
  // Without this, the checks inside the sink could be skipped unnoticed.
  EXPECT_TRUE(sawSave);
  EXPECT_TRUE(TaskManager::GetTaskState("buynewcar"));
  EXPECT_EQ(SaveManager::instance->PlayerMoney(), SaveManager::kMaxMoney);
}

TEST_F(TaskTest, ContainerHeightFitsFourRowsAndGrowsBy68) {
  // Four rows give 280 and each further row adds 68: 280 + 3 * 68 = 484 for seven.
  EXPECT_FLOAT_EQ(TaskManager::ContentHeight(4), 280);
  EXPECT_FLOAT_EQ(TaskManager::ContentHeight(7), 484);
  LoadMenu();
  // Keeps the three tasks of the fixture and appends four copies of the extra one.
  tasks->taskData.tasks.resize(7, Task{"extra", 10});
  menu->OpenTasks();
  // Opening has already filled the list, so this second call must leave it at seven rows.
  tasks->PopulateTasks();
  EXPECT_FLOAT_EQ(ui->taskContent->sizeDelta().y, 484);
  EXPECT_EQ(Rows().size(), 7u);
}

TEST_F(TaskTest, RowsAreMadeOnceAndFollowTasksAndLanguage) {
  LoadMenu();
  menu->OpenTasks();  // opening the pop-up fills it
  ASSERT_EQ(Rows().size(), 3u);
  TaskListing* first = Rows()[0];
  EXPECT_EQ(first->rewardText->text, Format::N0(1500));
  EXPECT_TRUE(first->button->interactable);
  EXPECT_FALSE(first->tick->activeSelf());

  tasks->SetTaskState("buynewcar");
  menu->CloseTasks();
  Step(30);
  // Changed while the pop-up is closed, so the existing rows must take the new language when it
  // opens again.
  settings->German();
  menu->OpenTasks();
  ASSERT_EQ(Rows().size(), 3u) << "not made again";
  EXPECT_EQ(Rows()[0], first);
  EXPECT_TRUE(first->tick->activeSelf());
  EXPECT_FALSE(first->rewardText->gameObject()->activeSelf());
  EXPECT_EQ(first->desc->text, LocalizationManager::Instance()->GetText("buynewcar"));
  EXPECT_EQ(Rows()[1]->desc->text, LocalizationManager::Instance()->GetText("level10"));
  // Rules out a missing translation that would merely return the key.
  EXPECT_NE(Rows()[1]->desc->text, "level10");
}

TEST_F(TaskTest, ChoosingARowPointsAtItsButtonButADoneRowDoesNothing) {
  LoadMenu();
  // Row 0 is now done while row 1, level10, stays open, so one list covers both outcomes.
  tasks->SetTaskState("buynewcar");
  menu->OpenTasks();
  Step(30);
  Rows()[0]->button->Press();
  Step();
  EXPECT_TRUE(Shown(ui->taskMenu)) << "a done row does not react";
  EXPECT_FALSE(Shown(ui->taskInfoArrow));

  Rows()[1]->button->Press();
  Step(30);
  EXPECT_FALSE(Shown(ui->taskMenu));
  EXPECT_TRUE(Shown(ui->taskInfoArrow));
  // 150 is the x of the Play button in the fixture. The tolerance allows for rounding in the
  // computed position.
  EXPECT_NEAR(ui->taskInfoArrow->anchoredPosition().x, 150, 1e-3) << "over Play";
}

}  // namespace
