/*
 * Runs the showroom: it loads cars, steps through them, tries parts on them and sells both. Awake
 * builds the rims and starts FirstCars, which waits for the save data; after that Step changes the
 * car and LoadCar fetches missing ones, whose models arrive in OnLoaded. A car on show gets its
 * saved parts and its buttons from SetCurrentCar. Choosing a part applies it at once, and
 * SelectPart then either records it or leaves an offer in carParts, currentPartIndex and
 * currentPartPrice for BuyCarPart. carIndex names the car and carOrderIndex its place in carOrder,
 * so the two must change together.
 */
#include "garage/garage.h"

#include <algorithm>

#include "menu/sound_manager.h"
#include "menu/task_manager.h"
#include "menu/ui_manager.h"
#include "menu/utils.h"
#include "platform/assets/assets.h"
#include "platform/core/singleton.h"
#include "platform/ui/ui.h"
#include "profile/save_manager.h"

using Tarvello::Utils;

// Static, so listeners can outlive a garage; the reset hook added in Awake clears them.
Garage::PartLockEvent Garage::OnPartLockAction;

namespace {
// Rest positions of the garage's widgets, shared with the main menu.
constexpr float kBarOut = -100, kPrevOut = -150, kNextOut = 150, kTaskIn = 20;

void Sound() {
  if (SoundManager* s = SoundManager::instance) s->PlayButtonSound();
}
// Takes null so that callers need not test each widget the scene may lack.
void Show(Component* c, bool shown) {
  if (c) c->gameObject()->SetActive(shown);
}
void SetInteractable(RectTransform* arrow, bool on) {
  if (!arrow) return;
  if (auto* button = arrow->GetComponent<Button>()) button->interactable = on;
}
// An index outside the list counts as not owned.
bool Owns(const std::vector<bool>& flags, int i) { return i >= 0 && i < static_cast<int>(flags.size()) && flags[i]; }
// Gives nullptr for an index outside the list, which lets callers test and fetch in one step. The
// pointer refers into the list and is good only until the list changes size.
template <class T>
const T* At(const std::vector<T>& list, int i) {
  return i >= 0 && i < static_cast<int>(list.size()) ? &list[i] : nullptr;
}
}  // namespace

// These strings go into the "select" and "purchase" events, so changing one changes what readers
// of those events see.
const char* PartName(CarParts part) {
  switch (part) {
    case CarParts::RIM: return "rim";
    case CarParts::CAR_COLOR: return "carColor";
    case CarParts::WINDOW_COLOR: return "windowColor";
    case CarParts::WRAP: return "wrap";
  }
  return "";
}

// ---- the part lock notification ---------------------------------------------------------------

int Garage::PartLockEvent::Add(PartLockAction listener) {
  // The token is the only handle for taking the listener out again, so whoever adds one must keep
  // it.
  listeners_.emplace_back(next_, std::move(listener));
  return next_++;
}

// An unknown token removes nothing.
void Garage::PartLockEvent::Remove(int token) {
  std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
}

// Works on a copy: a listener added during the call is first told of the next event, and one
// removed during it is still called this time.
void Garage::PartLockEvent::Raise(CarParts part, int carIndex, int partIndex) const {
  const auto copy = listeners_;  // a listener may add or remove listeners
  for (const auto& l : copy)
    if (l.second) l.second(part, carIndex, partIndex);
}

// ---- life --------------------------------------------------------------------------------------

void Garage::Awake() {
  // A garage that fails to claim the instance stops here, without rims, coroutine or actions.
  if (!ClaimSceneSingleton(instance, this)) return;
  Engine::Current().AddResetHook([] { OnPartLockAction.Clear(); });
  // Must come before FirstCars, whose first car is fitted with rims from the sets made here.
  InitGarage();
  StartCoroutine(FirstCars());
  // Scene bindings and the autopilot reach the garage by name.
  RegisterAction("NextCar", [this] { NextCar(); });
  RegisterAction("PreviousCar", [this] { PreviousCar(); });
  RegisterAction("BuyCarPart", [this] { BuyCarPart(); });
  RegisterAction("SelectCar", [this] { SelectCar(); });
  RegisterAction("BuyCar", [this] { BuyCar(); });
  RegisterAction("HideLoadingCar", [this] { HideLoadingCar(); });
}

void Garage::Start() {
  UIManager* ui = UIManager::instance;
  if (!ui) return;
  if (ui->selectCarButton) ui->selectCarButton->onClick.AddListener([this] { SelectCar(); });
  if (ui->buyCarButton) ui->buyCarButton->onClick.AddListener([this] { BuyCar(); });
}

void Garage::OnDestroy() {
  // The test keeps a second garage that never became the instance from clearing the first one's
  // entry.
  if (instance.get() == this) instance = nullptr;
}

// Makes four copies of each rim, one per wheel, all hidden. The cars share them: HandleRims moves
// a set to whichever car is on show, so ten rims need forty objects however many cars are loaded.
void Garage::InitGarage() {
  const std::size_t n = rimData.objs.size();
  rimsFR.assign(n, {});
  rimsFL.assign(n, {});
  rimsRL.assign(n, {});
  rimsRR.assign(n, {});
  carColorIndex = windowIndex = rimIndex = 0;
  // The order FR, FL, RR, RL is also that of rimTransforms and of the arrays in HandleRims, where
  // places 1 and 3 are the left wheels. They must be changed together.
  std::vector<Ref<GameObject>>* sets[] = {&rimsFR, &rimsFL, &rimsRR, &rimsRL};
  for (std::size_t r = 0; r < n; ++r)
    for (int k = 0; k < 4; ++k) {
      GameObject* rim = Instantiate(rimData.objs[r], rimTransforms[k] ? rimTransforms[k]->transform() : nullptr);
      // A failed copy leaves its slot null, so the other rims keep their numbers.
      if (!rim) continue;
      rim->SetActive(false);
      (*sets[k])[r] = rim;
    }
}

// Shows the player's own car first and then fetches its two neighbours in carOrder, so that the
// first press either way is likely to find its car ready.
Routine Garage::FirstCars() {
  // The car to show comes from the save data, which may not exist yet when Awake starts this.
  co_await WaitUntil([] { return SaveManager::instance.get() != nullptr; });
  SaveManager* sm = SaveManager::instance;
  // The starter car has no price: a profile that says it is not owned would offer it for
  // nothing, so it is owned again (saved with the next write of the car file).
  if (!sm->carDatas.carDataSlots.empty()) sm->carDatas.carDataSlots[0].isCarUnlocked = true;
  carIndex = sm->OwnedCarIndex();
  // A saved index outside the range falls back to the starter car, so the arrays below are never
  // indexed with it.
  if (carIndex < 0 || carIndex >= kCars) carIndex = 0;
  const int p = carOrderIndex = SetOrderIndex(carIndex);
  const int L = kCars;
  // The player's own car is on show from the first frame, built here rather than in the loader's
  // background, so a menu looks the same however busy the machine is; the rest load in the background.
  inFlight_[carIndex] = true;
  // The model takes the same path as one loaded in the background, so its slot, parts and widgets
  // are set in one place.
  OnLoaded(Instantiate(carAddress + std::to_string(carIndex) + ".prefab", carTransform ? carTransform->transform() : nullptr));
  // If no model took the slot, the mark is cleared first; otherwise LoadCar would think the load
  // still running and do nothing.
  if (!cars[carIndex]) {
    inFlight_[carIndex] = false;
    LoadFirstCar(carIndex);
  }
  // The order is a ring: with 9 cars, place 0 fetches places 1 and 8, and place 8 fetches 7 and 0.
  if (p == 0) {
    LoadCar(carOrder[1]);
    LoadCar(carOrder[L - 1]);
  } else if (p == L - 1) {
    LoadCar(carOrder[p - 1]);
    LoadCar(carOrder[0]);
  } else {
    LoadCar(carOrder[p + 1]);
    LoadCar(carOrder[p - 1]);
  }
}

// ---- browsing ----------------------------------------------------------------------------------

int Garage::SetOrderIndex(int car) const {
  // Finds a car's place in carOrder and changes nothing; a car that is not listed gives place 0.
  for (int p = 0; p < kCars; ++p)
    if (carOrder[p] == car) return p;
  return 0;
}

// The starter car is free and has no entry, so the list is shifted by one: car 3 reads
// carPrices[2]. A car without an entry gives -1, which BuyCar refuses, unlike a price of 0.
int Garage::CarPrice(int car) const {
  if (car == 0) return 0;
  const std::int32_t* price = At(priceData.carPrices, car - 1);
  return price ? *price : -1;
}

void Garage::NextCar() { Step(+1); }
void Garage::PreviousCar() { Step(-1); }

// Hides the old car, moves the place, asks for the car after the new one and then shows the new
// one or the loading indicator.
void Garage::Step(int direction) {
  const int L = kCars;
  if (GameObject* shown = cars[carIndex]) {
    shown->SetActive(false);
    // Puts the car back in its default place, where it will stand when it is next shown.
    shown->transform()->SetLocalPosition(defaultCarPos);
  }
  // Adding L keeps the sum from going negative, as % would then give a negative place: from 0 a
  // step back is (0 - 1 + 9) % 9 = 8.
  carOrderIndex = (carOrderIndex + direction + L) % L;
  // One step further in the same direction, so the next press finds its car ready.
  LoadCar(carOrder[(carOrderIndex + direction + L) % L]);
  carIndex = carOrder[carOrderIndex];
  if (!cars[carIndex]) {
    // If a preload of this car is already running, this does nothing and that load's completion
    // shows the car.
    LoadFirstCar(carIndex);
    ShowLoadingCar();
  } else {
    cars[carIndex]->SetActive(true);
    currentCar = cars[carIndex];
    SetCurrentCar();
  }
  GameEvent("garageCar").Add("car", carIndex).Emit();
  Sound();
}

// A car is loaded once: a load in flight is never started again, and its completion shows the
// car if it is the one on display by then (so a preload the player caught up with shows too).
void Garage::LoadCar(int car) {
  // Covers a bad index, a car already here and a load in flight, so callers may ask freely.
  if (car < 0 || car >= kCars || cars[car] || inFlight_[car]) return;
  inFlight_[car] = true;
  // The load may finish after the garage is gone; the Ref is then null and the model is not handed
  // on.
  Ref<Garage> self = this;
  Assets::InstantiateAsync(carAddress + std::to_string(car) + ".prefab", carTransform ? carTransform->transform() : nullptr, [self](GameObject* model) {
    if (Garage* g = self) g->OnLoaded(model);
  });
}

void Garage::LoadFirstCar(int car) { LoadCar(car); }

// Files the model under the index in its own MenuCar record, not under the one that was asked for.
// It is compared with carIndex as it stands now, since the player may have moved on during the
// load.
void Garage::OnLoaded(GameObject* model) {
  if (!model) return;
  auto* record = model->GetComponent<MenuCar>();
  const int i = record ? record->index : -1;
  if (i < 0 || i >= kCars || cars[i]) {  // no slot for it, or the slot is taken: keep one model per car
    Object::Destroy(model);
    return;
  }
  inFlight_[i] = false;
  cars[i] = model;
  menuCars[i] = record;
  const bool loadingShown = UIManager::instance && UIManager::instance->loadingCar &&
                            UIManager::instance->loadingCar->activeSelf();
  if (i != carIndex) {
    // A preloaded car waits hidden in its slot until Step shows it.
    model->SetActive(false);
    if (loadingShown) Invoke("HideLoadingCar", 1.f);
    return;
  }
  model->SetActive(true);
  if (loadingShown) HideLoadingCar();
  // The widgets follow the car now on show whether or not the indicator was still up.
  SetCurrentCar();
}

// The arrows are locked while the car loads; HideLoadingCar frees them again.
void Garage::ShowLoadingCar() {
  UIManager* ui = UIManager::instance;
  if (!ui) return;
  SetInteractable(ui->previousCar, false);
  SetInteractable(ui->nextCar, false);
  if (ui->loadingCar) ui->loadingCar->SetActive(true);
}

void Garage::HideLoadingCar() {
  UIManager* ui = UIManager::instance;
  if (!ui) return;
  SetInteractable(ui->previousCar, true);
  SetInteractable(ui->nextCar, true);
  if (ui->loadingCar) ui->loadingCar->SetActive(false);
  // This can run a second late through Invoke, when another car may be on show, so the widgets are
  // refreshed only if that car has a model.
  if (cars[carIndex]) SetCurrentCar();
}

// Fits the saved parts and then shows one of three widgets: the selected mark for the car in use,
// the select button for another unlocked car, the buy button for a locked one. Being in use wins
// over being unlocked.
void Garage::SetCurrentCar() {
  SetCurrentCarOnly();
  UIManager* ui = UIManager::instance;
  SaveManager* sm = SaveManager::instance;
  if (!ui || !sm) return;
  const auto& slots = sm->carDatas.carDataSlots;
  const bool unlocked = carIndex < static_cast<int>(slots.size()) && slots[carIndex].isCarUnlocked;
  const bool driven = carIndex == sm->OwnedCarIndex();
  Show(ui->buyCarButton, !driven && !unlocked);
  Show(ui->selectCarButton, !driven && unlocked);
  Show(ui->selectedImage, driven);
  // A car without a price reads -1 and is shown as 0.
  if (!driven && !unlocked && ui->buyCarText) ui->buyCarText->text = Format::N0(std::max(CarPrice(carIndex), 0));
  if (showCarStats) showCarStats(carIndex);
}

// Puts the saved parts back on, which also takes off any part that was tried but not bought. The
// handlers each set carParts, so it is left at WRAP. The menu uses this form, which leaves the car
// buttons alone.
void Garage::SetCurrentCarOnly() {
  currentCar = cars[carIndex];
  SaveManager* sm = SaveManager::instance;
  if (!sm || carIndex >= static_cast<int>(sm->carDatas.carDataSlots.size())) return;
  const CarDataSlots& slot = sm->carDatas.carDataSlots[carIndex];
  HandleRims(slot.rimIndex);
  HandleCarColor(slot.carColorIndex);
  HandleWindowColor(slot.windowIndex);
  HandleWrap(slot.wrapIndex);
}

// Ends browsing by returning to the car in use. The place in carOrder is reset too, so the next
// Step starts from this car.
void Garage::UpdateCurrentCarAtMenu() {
  SaveManager* sm = SaveManager::instance;
  if (!sm || carIndex == sm->OwnedCarIndex()) return;
  if (GameObject* shown = cars[carIndex]) shown->SetActive(false);
  carIndex = sm->OwnedCarIndex();
  if (GameObject* own = cars[carIndex]) own->SetActive(true);
  SetCurrentCarOnly();
  carOrderIndex = SetOrderIndex(carIndex);
}

void Garage::SelectCar() {
  UIManager* ui = UIManager::instance;
  SaveManager* sm = SaveManager::instance;
  if (ui) {
    Show(ui->selectCarButton, false);
    Show(ui->selectedImage, true);
  }
  // Set before SaveGameData below, so that the new choice is part of what is saved.
  if (sm) sm->OwnedCarIndex(carIndex);
  if (ui) {
    Utils::MoveYOut(ui->buyCars, kBarOut);
    Utils::MoveY(ui->mainButtons, 0);
    Utils::MoveXOut(ui->previousCar, kPrevOut);
    Utils::MoveXOut(ui->nextCar, kNextOut);
    Utils::MoveX(ui->taskButton, kTaskIn);
  }
  if (sm) sm->SaveGameData();
  GameEvent("select").Add("what", "car").Add("car", carIndex).Emit();
  Sound();
}

// Buying also makes the car the one in use. A press that does not meet the conditions changes
// nothing but still plays the sound.
void Garage::BuyCar() {
  SaveManager* sm = SaveManager::instance;
  UIManager* ui = UIManager::instance;
  const int price = CarPrice(carIndex);
  // The conditional yields a copy, which the reference keeps alive, so `slots` shows the state
  // before the purchase. The unlocking therefore has to go through `sm`.
  const auto& slots = sm ? sm->carDatas.carDataSlots : std::vector<CarDataSlots>{};
  // Only a locked car with a price is for sale, and only once.
  if (sm && carIndex > 0 && price >= 0 && carIndex < static_cast<int>(slots.size()) &&
      !slots[carIndex].isCarUnlocked && sm->PlayerMoney() >= price) {
    // Tested before the car is unlocked below, and the task is marked only if it was not done
    // already.
    if (sm->totalOwnedCars <= 1 && !TaskManager::GetTaskState("buynewcar"))
      if (TaskManager* tasks = TaskManager::instance) {
        tasks->SetTaskState("buynewcar");
        tasks->ShowInfoPop(true);
      }
    if (ui) {
      Show(ui->buyCarButton, false);
      Show(ui->selectCarButton, false);
      Show(ui->selectedImage, true);
    }
    // Unlocking, payment and choice are all made in memory before either save, so both saves see
    // the finished purchase.
    sm->carDatas.carDataSlots[carIndex].isCarUnlocked = true;
    sm->PlayerMoney(sm->PlayerMoney() - price);
    sm->OwnedCarIndex(carIndex);
    sm->SaveCars();
    sm->SaveGameData();
    GameEvent("purchase")
        .Add("what", "car")
        .Add("car", carIndex)
        .Add("part", "")
        .Add("index", carIndex)
        .Add("price", price)
        .Add("money", sm->PlayerMoney())
        .Emit();
    // Follows the purchase event because the bought car is chosen as well, without going through
    // SelectCar.
    GameEvent("select").Add("what", "car").Add("car", carIndex).Emit();
  }
  Sound();
}

// ---- parts -------------------------------------------------------------------------------------

MenuCar* Garage::Shown() const { return currentCar ? menuCars[carIndex].get() : nullptr; }

// Takes the old set off before fitting the new one. The old set is found through rimIndex, so that
// must not change until the loop is done.
void Garage::HandleRims(int i) {
  std::vector<Ref<GameObject>>* sets[] = {&rimsFR, &rimsFL, &rimsRR, &rimsRL};
  for (int k = 0; k < 4; ++k)
    if (GameObject* old = At(*sets[k], rimIndex) ? (*sets[k])[rimIndex].get() : nullptr) {
      old->SetActive(false);
      old->transform()->SetParent(rimTransforms[k] ? rimTransforms[k]->transform() : nullptr, true);
    }
  // Recorded even when no car is on show or the index has no rim; in that case the wheels stay
  // without rims.
  rimIndex = i;
  carParts = CarParts::RIM;
  MenuCar* car = Shown();
  if (!car) return;
  // Same order as `sets`, so k means the same wheel in both.
  Transform* wheels[] = {car->FR, car->FL, car->RR, car->RL};
  for (int k = 0; k < 4; ++k) {
    GameObject* rim = At(*sets[k], i) ? (*sets[k])[i].get() : nullptr;
    if (!rim || !wheels[k]) continue;
    rim->transform()->SetParent(wheels[k], false);
    rim->transform()->SetLocalPosition(Vector3::zero);
    // Left rims are the right ones turned round, so their face looks outwards too.
    rim->transform()->SetLocalRotation(Quaternion::Euler(0, (k == 1 || k == 3) ? 180.f : 0.f, 0));
    rim->SetActive(true);
  }
}

// Sets the finish along with the colour, to the same values a newly dressed car has. The index is
// recorded even if there is no car or no such colour, since SelectPart reads it back.
void Garage::HandleCarColor(int i) {
  if (MenuCar* car = Shown(); car && car->carPaintMat)
    if (const Color* c = At(carColorData.colors, i)) {
      car->carPaintMat->SetColor(*c);
      car->carPaintMat->SetFloat("_Metallic", 0.6f);
      car->carPaintMat->SetFloat("_Glossiness", 0.8f);
    }
  carColorIndex = i;
  carParts = CarParts::CAR_COLOR;
}

void Garage::HandleWindowColor(int i) {
  if (MenuCar* car = Shown(); car && car->windowMat)
    if (const Color* c = At(windowColorData.colors, i)) car->windowMat->SetColor(*c);
  windowIndex = i;
  carParts = CarParts::WINDOW_COLOR;
}

void Garage::HandleWrap(int i) {
  // Index 0 gives a null texture, which stands for a car without a wrap.
  if (MenuCar* car = Shown(); car && car->carPaintMat) car->carPaintMat->SetTexture("_DecalTex", WrapTexture(i));
  wrapIndex = i;
  carParts = CarParts::WRAP;
}

// Loads each wrap on first use and keeps it by index. The path is checked first, so an index
// outside the list never reaches the cache; a load that gave null is tried again next time.
std::shared_ptr<Texture> Garage::WrapTexture(int i) {
  const std::string* path = At(wrapData.wraps, i);
  if (i <= 0 || !path || path->empty()) return nullptr;
  if (wrapTextures_.size() < wrapData.wraps.size()) wrapTextures_.resize(wrapData.wraps.size());
  if (!wrapTextures_[i]) wrapTextures_[i] = Texture2D::Load(*path);
  return wrapTextures_[i];
}

void Garage::SelectRim(int i) { SelectPart(CarParts::RIM, i); }
void Garage::SelectCarColor(int i) { SelectPart(CarParts::CAR_COLOR, i); }
void Garage::SelectWrap(int i) { SelectPart(CarParts::WRAP, i); }
void Garage::SelectWindowColor(int i) { SelectPart(CarParts::WINDOW_COLOR, i); }

// Puts the part on the car first, owned or not, so the player sees it before paying. An owned part
// is then recorded in the car's slot, while one with a price is offered in the buy bar and leaves
// the slot as it was.
void Garage::SelectPart(CarParts part, int i) {
  SaveManager* sm = SaveManager::instance;
  UIManager* ui = UIManager::instance;
  if (!sm || carIndex >= static_cast<int>(sm->carDatas.carDataSlots.size())) return;
  CarDataSlots& slot = sm->carDatas.carDataSlots[carIndex];
  const std::vector<bool>* owned = nullptr;
  const std::vector<std::int32_t>* prices = nullptr;
  // Points at the field of the slot that matches the part, so the code after the switch serves all
  // four kinds.
  std::int32_t* chosen = nullptr;
  int applied = 0;
  switch (part) {
    case CarParts::RIM: HandleRims(i); owned = &slot.rims; prices = &priceData.rims; chosen = &slot.rimIndex; applied = rimIndex; break;
    case CarParts::CAR_COLOR: HandleCarColor(i); owned = &slot.carColors; prices = &priceData.carColors; chosen = &slot.carColorIndex; applied = carColorIndex; break;
    case CarParts::WINDOW_COLOR: HandleWindowColor(i); owned = &slot.windows; prices = &priceData.windows; chosen = &slot.windowIndex; applied = windowIndex; break;
    case CarParts::WRAP: HandleWrap(i); owned = &slot.wraps; prices = &priceData.wraps; chosen = &slot.wrapIndex; applied = wrapIndex; break;
  }
  if (!owned) return;
  if (Owns(*owned, i)) {
    *chosen = applied;
    if (ui && ui->buyPart) ui->buyPart->SetActive(false);
    GameEvent("select").Add("what", PartName(part)).Add("car", carIndex).Add("index", i).Emit();
  } else if (const std::int32_t* price = At(*prices, i)) {
    // Together with carParts, set by the handler above, these two are the offer that BuyCarPart
    // charges for.
    currentPartPrice = *price;
    currentPartIndex = i;
    if (ui && ui->buyPart) ui->buyPart->SetActive(true);
    if (ui && ui->buyPartText) ui->buyPartText->text = Format::N0(*price);
  }
  Sound();
}

// Sells the last offer made by SelectPart. Too little money or a car without a slot leaves
// everything as it is apart from the sound.
void Garage::BuyCarPart() {
  SaveManager* sm = SaveManager::instance;
  if (sm && sm->PlayerMoney() >= currentPartPrice && carIndex < static_cast<int>(sm->carDatas.carDataSlots.size())) {
    const CarDataSlots& slot = sm->carDatas.carDataSlots[carIndex];
    // Indexed by the value of carParts, so the order must match the CarParts enumeration.
    const std::vector<bool>* owned[] = {&slot.rims, &slot.carColors, &slot.windows, &slot.wraps};
    // The bar sells what it shows once: an owned part (bought, or a stale bar) is not charged again.
    if (!Owns(*owned[static_cast<int>(carParts)], currentPartIndex)) {
      Utils::BuyPart(carParts, carIndex, currentPartPrice, currentPartIndex);
      // Ownership is read again to learn whether the purchase went through; `slot` is a reference,
      // so it shows the change. Only then are the events sent.
      if (Owns(*owned[static_cast<int>(carParts)], currentPartIndex)) {
        GameEvent("purchase")
            .Add("what", PartName(carParts))
            .Add("car", carIndex)
            .Add("part", PartName(carParts))
            .Add("index", currentPartIndex)
            .Add("price", currentPartPrice)
            .Add("money", sm->PlayerMoney())
            .Emit();
        GameEvent("select").Add("what", PartName(carParts)).Add("car", carIndex).Add("index", currentPartIndex).Emit();
      }
      UpdateLocks();
    }
  }
  Sound();
}

// Tells the listeners which part, car and index were involved. BuyCarPart calls it after each
// attempt on a part not yet owned, so a listener should look up the ownership itself.
void Garage::UpdateLocks() {
  if (OnPartLockAction.HasListeners()) OnPartLockAction.Raise(carParts, carIndex, currentPartIndex);
}
