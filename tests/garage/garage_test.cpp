// The garage in the menu scene as the game builds it: browsing and loading the showroom cars,
// buying cars and parts, the lock icons, the part previews, and hand-edited profiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "garage/garage.h"
#include "garage/lock_state.h"
#include "garage/menu_car.h"
#include "menu/main_menu.h"
#include "menu/task_manager.h"
#include "menu/ui_manager.h"
#include "platform/assets/assets.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "profile/catalogue.h"
#include "profile/save_manager.h"
#include "scenes/menu_scene.h"
#include "support/headless_engine.h"

namespace {

class GarageTest : public EngineTest {
 protected:
  GarageTest() {
    Input::Install();
    GameEvent::SetSink([this](const std::string& json) { events.push_back(json); });
    engine.RegisterScene(MenuScene::kBuildIndex, "menu", [] { MenuScene::Build(Catalogue::Shipped()); });
  }
  ~GarageTest() override { GameEvent::SetSink(nullptr); }

  // Writes both profile files: a new player's profile changed by `edit`, as a hand or an earlier
  // run would leave them.
  void WriteProfile(const std::function<void(SaveManager&)>& edit) {
    ForgetProfile();
    GameObject* go = GameObject::Create("Writer");
    auto* sm = go->AddComponent<SaveManager>();
    sm->carDatas = Catalogue::Shipped().carDatas;
    sm->playerMoney = 0;
    sm->ownedCarIndex = 0;
    sm->unlockedLevels = 1;
    edit(*sm);
    sm->SaveCars();
    sm->SaveGameData();
    Object::DestroyImmediate(go);
  }
  // Drops the profile kept from the last menu, so the next menu reads the files again.
  static void ForgetProfile() {
    if (SaveManager* kept = SaveManager::instance) Object::DestroyImmediate(kept->gameObject());
  }
  static void Own(SaveManager& sm, int car) {
    sm.carDatas.carDataSlots[car].isCarUnlocked = true;
    sm.ownedCarIndex = car;
  }

  // The menu scene after its first frame: the garage has asked for its first cars.
  Garage* OpenMenu() {
    engine.LoadScene(MenuScene::kBuildIndex);
    Step();
    garage = Garage::instance;
    ui = UIManager::instance;
    menu = Object::FindObjectOfType<MainMenu>();
    return garage;
  }
  // Every load finished and its completion run, then a frame.
  void Settle() {
    Assets::WaitAll();
    Step();
  }

  std::set<int> Requested() const {
    std::set<int> cars;
    for (int i = 0; i < Garage::kCars; ++i)
      if (garage->cars[i] || garage->IsLoading(i)) cars.insert(i);
    return cars;
  }
  std::vector<GameObject*> ActiveCars() const {
    std::vector<GameObject*> shown;
    for (int i = 0; i < Garage::kCars; ++i)
      if (garage->cars[i] && garage->cars[i]->activeSelf()) shown.push_back(garage->cars[i]);
    return shown;
  }
  int Count(const char* event) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [event](const std::string& e) {
      return e.find(std::string("\"event\":\"") + event + "\"") != std::string::npos;
    }));
  }
  std::string FileText(const char* name) const {
    std::ifstream in(dataDir.path() + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool Shown(Component* c) { return c && c->gameObject()->activeSelf(); }
  // The lock icon on part button `i` of a part bar.
  Image* LockIcon(RectTransform* bar, int i) const {
    Transform* lock = bar->transform()->Find(std::to_string(i) + "/Lock");
    return lock ? lock->gameObject()->GetComponent<Image>() : nullptr;
  }

  std::vector<std::string> events;
  Garage* garage = nullptr;
  UIManager* ui = nullptr;
  MainMenu* menu = nullptr;
};

TEST_F(GarageTest, BrowsingFollowsTheOrderWrapsAtBothEndsAndLoadsAhead) {
  struct Case {
    int owned;
    int steps;  // + next, - previous
    int shown;
    std::set<int> requested;
  };
  const Case cases[] = {
      {0, 0, 0, {0, 1, 8}},        // first position: its two neighbours, wrapping back to the last
      {8, 0, 8, {8, 6, 0}},        // last position: wrapping forward to the first
      {2, 1, 7, {2, 1, 7, 3}},     // 0, 1, 2, 7, 3, ...: car 7 comes after car 2, and car 3 is readied
      {8, 1, 0, {8, 6, 0, 1}},     // next from the last wraps to the first
      {0, -1, 8, {0, 1, 8, 6}},    // previous from the first wraps to the last
      {3, -2, 2, {3, 7, 4, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("owned " + std::to_string(c.owned) + ", steps " + std::to_string(c.steps));
    WriteProfile([&](SaveManager& sm) { Own(sm, c.owned); });
    OpenMenu();
    ASSERT_NE(garage, nullptr);
    Settle();
    for (int k = 0; k < std::abs(c.steps); ++k) {
      c.steps > 0 ? garage->NextCar() : garage->PreviousCar();
      Settle();
    }
    EXPECT_EQ(garage->carIndex, c.shown);
    EXPECT_EQ(Requested(), c.requested);
    const std::vector<GameObject*> active = ActiveCars();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0], garage->cars[c.shown].get());
    // A browsed-away car waits hidden on its stand spot.
    if (c.steps != 0) {
      EXPECT_EQ(garage->cars[c.owned]->transform()->localPosition(), garage->defaultCarPos);
    }
  }
}

TEST_F(GarageTest, ACarWhosePreloadIsInFlightLoadsOnceAndShowsWithItsWidgetsWhenItArrives) {
  OpenMenu();
  ASSERT_TRUE(garage->IsLoading(1)) << "car 1 is preloaded next to the starter car";
  const int pending = Assets::PendingCount();
  garage->NextCar();  // onto car 1 before its preload is done
  EXPECT_EQ(Assets::PendingCount(), pending + 1) << "only car 2 is asked for; car 1's load is not started twice";
  EXPECT_TRUE(ui->loadingCar->activeSelf());
  EXPECT_FALSE(ui->nextCar->GetComponent<Button>()->interactable);

  Settle();
  int models = 0;
  for (MenuCar* car : Object::FindObjectsOfType<MenuCar>(true)) models += car->index == 1;
  EXPECT_EQ(models, 1);
  ASSERT_TRUE(garage->cars[1]);
  EXPECT_TRUE(garage->cars[1]->activeSelf());
  EXPECT_FALSE(ui->loadingCar->activeSelf());
  EXPECT_TRUE(ui->nextCar->GetComponent<Button>()->interactable);
  // The widgets are those of car 1, not of the starter car shown before.
  EXPECT_TRUE(Shown(ui->buyCarButton));
  EXPECT_FALSE(Shown(ui->selectedImage));
  EXPECT_EQ(ui->buyCarText->text, "4,000");
}

TEST_F(GarageTest, BrowsingOnBeforeTheCarsArriveShowsOnlyTheLastCarChosen) {
  OpenMenu();
  garage->NextCar();
  garage->NextCar();  // car 2, while cars 1 and 2 are still on their way
  Settle();
  const std::vector<GameObject*> active = ActiveCars();
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0], garage->cars[2].get());
  EXPECT_EQ(garage->currentCar.get(), garage->cars[2].get());
  ASSERT_TRUE(garage->cars[1]);
  EXPECT_FALSE(garage->cars[1]->activeSelf());
}

TEST_F(GarageTest, BuyingACarTakesTheWholePriceOnceAndMakesItThePlayersCar) {
  for (int money : {3999, 4000, 9000}) {
    SCOPED_TRACE(money);
    events.clear();
    WriteProfile([&](SaveManager& sm) { sm.playerMoney = money; });
    OpenMenu();
    Settle();
    garage->NextCar();
    Settle();
    const std::string carFile = FileText("cd");
    // The first car bought beside the starter car pays the "buynewcar" task once.
    const int reward = TaskManager::GetTaskState("buynewcar") ? 0 : 1500;
    menu->CallAction("BuyCars");
    garage->CallAction("BuyCar");
    garage->CallAction("BuyCar");  // a second press on the same car
    SaveManager* sm = SaveManager::instance;
    if (money < 4000) {
      EXPECT_EQ(sm->PlayerMoney(), money);
      EXPECT_FALSE(sm->carDatas.carDataSlots[1].isCarUnlocked);
      EXPECT_EQ(sm->OwnedCarIndex(), 0);
      EXPECT_EQ(FileText("cd"), carFile) << "nothing is written when money is short";
      EXPECT_EQ(Count("purchase"), 0);
      continue;
    }
    EXPECT_EQ(sm->PlayerMoney(), money - 4000 + reward);
    EXPECT_TRUE(sm->carDatas.carDataSlots[1].isCarUnlocked);
    EXPECT_EQ(sm->OwnedCarIndex(), 1);
    EXPECT_EQ(Count("purchase"), 1);
    EXPECT_TRUE(Shown(ui->selectedImage));
    EXPECT_FALSE(Shown(ui->buyCarButton));
    EXPECT_FALSE(Shown(ui->selectCarButton));
    // Both files hold the purchase: a new menu reads it back.
    ForgetProfile();
    OpenMenu();
    EXPECT_EQ(SaveManager::instance->PlayerMoney(), money - 4000 + reward);
    EXPECT_EQ(SaveManager::instance->OwnedCarIndex(), 1);
  }
}

TEST_F(GarageTest, APartPurchaseChargesOnceAndClearsOnlyItsOwnLockIcon) {
  const int price = Catalogue::Shipped().priceData.rims[2];
  WriteProfile([&](SaveManager& sm) { sm.playerMoney = 2 * price; });
  OpenMenu();
  Settle();
  menu->CallAction("Customize");
  menu->CallAction("OpenRimMenu");
  Step(20);
  ASSERT_NE(LockIcon(ui->rims, 2), nullptr);
  EXPECT_FALSE(LockIcon(ui->rims, 0)->enabled()) << "rim 0 comes with the car";
  EXPECT_TRUE(LockIcon(ui->rims, 2)->enabled());
  EXPECT_TRUE(LockIcon(ui->rims, 3)->enabled());

  garage->SelectRim(2);
  EXPECT_TRUE(ui->buyPart->activeSelf());
  EXPECT_EQ(ui->buyPartText->text, Format::N0(price));
  garage->BuyCarPart();
  garage->BuyCarPart();  // the bar sells what it shows once
  SaveManager* sm = SaveManager::instance;
  EXPECT_EQ(sm->PlayerMoney(), price);
  EXPECT_TRUE(sm->carDatas.carDataSlots[0].rims[2]);
  EXPECT_EQ(sm->carDatas.carDataSlots[0].rimIndex, 2);
  EXPECT_FALSE(ui->buyPart->activeSelf());
  EXPECT_EQ(Count("purchase"), 1);
  EXPECT_FALSE(LockIcon(ui->rims, 2)->enabled());
  EXPECT_TRUE(LockIcon(ui->rims, 3)->enabled());

  // One short of the next rim: only the sound; the preview and the bar stay.
  sm->PlayerMoney(Catalogue::Shipped().priceData.rims[3] - 1);
  garage->SelectRim(3);
  garage->BuyCarPart();
  EXPECT_EQ(sm->PlayerMoney(), Catalogue::Shipped().priceData.rims[3] - 1);
  EXPECT_FALSE(sm->carDatas.carDataSlots[0].rims[3]);
  EXPECT_EQ(garage->rimIndex, 3);
  EXPECT_TRUE(ui->buyPart->activeSelf());
  // The rims of the preview hang on the car's wheels, the left ones turned round.
  MenuCar* car = garage->menuCars[0];
  ASSERT_TRUE(car && car->FL);
  ASSERT_TRUE(garage->rimsFL[3]);
  EXPECT_EQ(garage->rimsFL[3]->transform()->parent(), car->FL);
  EXPECT_NEAR(garage->rimsFL[3]->transform()->localEulerAngles().y, 180.f, 0.01f);
}

TEST_F(GarageTest, APreviewedColourShowsItsPriceAndLeavingTheBarPutsTheSavedOneBack) {
  const Catalogue& shipped = Catalogue::Shipped();
  WriteProfile([](SaveManager& sm) { sm.carDatas.carDataSlots[0].carColors[2] = true; });
  OpenMenu();
  Settle();
  menu->CallAction("Customize");
  menu->CallAction("OpenCarColorMenu");
  Step(20);
  Material* paint = garage->menuCars[0]->carPaintMat.get();
  garage->SelectCarColor(5);  // not owned: a preview with its price
  EXPECT_EQ(paint->color(), shipped.carColorData.colors[5]);
  EXPECT_FLOAT_EQ(paint->GetFloat("_Metallic"), 0.6f);
  EXPECT_FLOAT_EQ(paint->GetFloat("_Glossiness"), 0.8f);
  EXPECT_TRUE(ui->buyPart->activeSelf());
  EXPECT_EQ(ui->buyPartText->text, Format::N0(shipped.priceData.carColors[5]));
  EXPECT_EQ(SaveManager::instance->carDatas.carDataSlots[0].carColorIndex, 0);
  menu->CallAction("BackCarColor");
  EXPECT_EQ(paint->color(), shipped.carColorData.colors[0]);
  EXPECT_FALSE(ui->buyPart->activeSelf());

  garage->SelectCarColor(2);  // owned: chosen at once
  EXPECT_FALSE(ui->buyPart->activeSelf());
  EXPECT_EQ(SaveManager::instance->carDatas.carDataSlots[0].carColorIndex, 2);

  garage->SelectWrap(2);
  EXPECT_NE(paint->GetTexture("_DecalTex"), nullptr);
  garage->SelectWrap(0);
  EXPECT_EQ(paint->GetTexture("_DecalTex"), nullptr) << "wrap 0 wears no texture";
}

TEST_F(GarageTest, AHandEditedProfileNeverOffersTheStarterCarOrALockedPart) {
  WriteProfile([](SaveManager& sm) {
    sm.playerMoney = 100000;
    Own(sm, 3);
    sm.carDatas.carDataSlots[0].isCarUnlocked = false;  // edited by hand: the starter car not owned
    sm.carDatas.carDataSlots[3].rimIndex = 4;           // and a rim chosen that car 3 does not own
  });
  OpenMenu();
  Settle();
  EXPECT_EQ(garage->rimIndex, 0) << "a locked choice falls back to the car's own rim";
  // Browse to car 0: owned, selectable, never for sale without a price.
  while (garage->carIndex != 0) {
    garage->PreviousCar();
    Settle();
  }
  EXPECT_FALSE(Shown(ui->buyCarButton));
  EXPECT_TRUE(Shown(ui->selectCarButton));
  garage->CallAction("BuyCar");
  EXPECT_EQ(SaveManager::instance->PlayerMoney(), 100000);
  garage->CallAction("SelectCar");
  EXPECT_EQ(SaveManager::instance->OwnedCarIndex(), 0);
  EXPECT_EQ(Count("select"), 1);
}

TEST(MenuCarName, TheModelsNameGivesItsCarIndex) {
  const std::pair<const char*, int> cases[] = {{"3(Clone)", 3}, {"7", 7}, {"12 (1)", 12}, {"Button", 0}, {"", 0}, {"4x", 0}};
  for (const auto& [name, index] : cases) EXPECT_EQ(MenuCar::IndexFromName(name), index) << name;
}

}  // namespace
