#pragma once
// The garage of the menu scene: browses the nine showroom cars in a fixed order, loads each model
// once through the asset loader, shows the buy / select / selected widgets for the car on show,
// buys cars, and previews, chooses and buys rims, body colours, window colours and wraps.
// Widgets are the menu's (UIManager); money and ownership are the profile's (SaveManager).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "garage/menu_car.h"
#include "platform/core/core.h"
#include "profile/catalogue.h"
#include "profile/game_data.h"

class Garage : public Component {
 public:
  static inline Ref<Garage> instance;

  // Raised after a part purchase with (part kind, car index, part index); the lock icons listen.
  using PartLockAction = std::function<void(CarParts, int, int)>;
  class PartLockEvent {
   public:
    int Add(PartLockAction listener);  // a token for Remove
    void Remove(int token);
    bool HasListeners() const { return !listeners_.empty(); }
    void Raise(CarParts part, int carIndex, int partIndex) const;  // in the order added
    void Clear() { listeners_.clear(); }

   private:
    std::vector<std::pair<int, PartLockAction>> listeners_;
    int next_ = 1;
  };
  static PartLockEvent OnPartLockAction;

  // Catalogues.
  CarObjectData rimData;
  ColorData carColorData;
  ColorData windowColorData;
  WrapData wrapData;
  Prices priceData;

  // Browsing.
  static constexpr int kCars = 9;
  Ref<GameObject> carTransform;  // the car stand: every loaded model is placed under it
  int carIndex = 0;
  int carOrderIndex = 0;
  std::array<int, kCars> carOrder{0, 1, 2, 7, 3, 4, 5, 6, 8};
  std::array<Ref<GameObject>, kCars> cars;
  std::array<Ref<MenuCar>, kCars> menuCars;
  Vector3 defaultCarPos{0, 0.05f, 0};
  Ref<GameObject> currentCar;
  std::string carAddress = "Assets/Prefabs/MenuCars/";  // + index + ".prefab"
  // Shows the figures of the car on show (set by the scene); called with its widgets.
  std::function<void(int car)> showCarStats;

  // Parts.
  std::array<Ref<GameObject>, 4> rimTransforms;  // parking holders FR, FL, RR, RL
  int carColorIndex = 0, wrapIndex = 0, windowIndex = 0, rimIndex = 0;
  std::vector<Ref<GameObject>> rimsFR, rimsFL, rimsRR, rimsRL;
  CarParts carParts = CarParts::RIM;
  int currentPartPrice = 0;
  int currentPartIndex = 0;

  void NextCar();
  void PreviousCar();
  void SetCurrentCar();
  void SetCurrentCarOnly();
  void UpdateCurrentCarAtMenu();

  void SelectRim(int i);
  void SelectCarColor(int i);
  void SelectWrap(int i);
  void SelectWindowColor(int i);
  void BuyCarPart();

  // Whether car `car`'s model load has been started and not yet completed.
  bool IsLoading(int car) const { return car >= 0 && car < kCars && inFlight_[car]; }
  // The price of car `car` (car 0 is free), or -1 for an index outside the price list.
  int CarPrice(int car) const;
  // The wrap texture of wrap `i`, loaded on first use; nullptr for wrap 0.
  std::shared_ptr<Texture> WrapTexture(int i);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  friend class GarageTestAccess;
  Routine FirstCars();
  void InitGarage();
  void LoadCar(int car);
  void LoadFirstCar(int car);
  void OnLoaded(GameObject* model);
  void ShowLoadingCar();
  void HideLoadingCar();
  int SetOrderIndex(int car) const;
  void Step(int direction);
  void SelectCar();
  void BuyCar();
  void UpdateLocks();
  void HandleRims(int i);
  void HandleCarColor(int i);
  void HandleWrap(int i);
  void HandleWindowColor(int i);
  void SelectPart(CarParts part, int i);
  MenuCar* Shown() const;

  std::array<bool, kCars> inFlight_{};
  std::vector<std::shared_ptr<Texture>> wrapTextures_;
};

// The name the events and autopilot use for a part kind: "rim", "carColor", "windowColor", "wrap".
const char* PartName(CarParts part);
