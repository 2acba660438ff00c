#pragma once
// The autopilot's shopping (--shop): what the money buys next, and the menu component that buys
// it through the garage and the menu as a player would (browse, buy, or open the part bar, pick,
// buy, back), then presses Play.
#include <optional>

#include "platform/core/core.h"
#include "profile/catalogue.h"
#include "profile/game_data.h"

class SaveManager;

struct ShopChoice {
  bool car = false;     // a car (index = the car), else a part of the player's car
  CarParts part = CarParts::RIM;
  int index = 0;
  int price = 0;
};

// The cheapest car not owned that the money pays for; else a part of the player's car not owned
// that it pays for, of the kind the car owns fewest of, the cheapest; nothing when neither.
std::optional<ShopChoice> NextPurchase(const SaveManager& profile, const Prices& prices);

class Shopper : public Component {
 public:
  Prices prices;

 protected:
  void Start() override { StartCoroutine(Shop()); }

 private:
  Routine Shop();
};
