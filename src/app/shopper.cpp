/*
 * Picks one purchase from the profile and the price lists, then carries it out by calling menu and
 * garage actions with waits between them. The choice is made once, before any menu opens, so a run
 * tries to buy at most one thing. A car goes through the car browser, a part through the menu of
 * its kind, and both call the matching back actions before Play. With nothing affordable, the run
 * goes straight to Play.
 */
#include "app/shopper.h"

#include <algorithm>

#include "garage/garage.h"
#include "menu/main_menu.h"
#include "profile/save_manager.h"

std::optional<ShopChoice> NextPurchase(const SaveManager& profile, const Prices& prices) {
  const int money = profile.PlayerMoney();
  const auto& slots = profile.carDatas.carDataSlots;
  std::optional<ShopChoice> best;
  // Car 0 has no price entry, so prices run one behind the slots: car 3 costs carPrices[2]. On
  // equal prices the lower index wins.
  for (int car = 1; car < static_cast<int>(slots.size()) && car - 1 < static_cast<int>(prices.carPrices.size()); ++car) {
    const int price = prices.carPrices[car - 1];
    if (!slots[car].isCarUnlocked && price <= money && (!best || price < best->price)) best = ShopChoice{true, CarParts::RIM, car, price};
  }
  if (best) return best;
  const int own = profile.OwnedCarIndex();
  // No car was affordable at this point, so an index outside the slots means no purchase.
  if (own < 0 || own >= static_cast<int>(slots.size())) return best;
  const CarDataSlots& slot = slots[own];
  const std::pair<CarParts, std::pair<const std::vector<bool>*, const std::vector<std::int32_t>*>> kinds[] = {
      {CarParts::RIM, {&slot.rims, &prices.rims}},
      {CarParts::CAR_COLOR, {&slot.carColors, &prices.carColors}},
      {CarParts::WINDOW_COLOR, {&slot.windows, &prices.windows}},
      {CarParts::WRAP, {&slot.wraps, &prices.wraps}}};
  // The kind the car has fewest of first, so the car gets rims, colours and wraps alike.
  int bestOwned = 0;
  for (const auto& [part, lists] : kinds) {
    const auto& [owned, price] = lists;
    const int have = static_cast<int>(std::count(owned->begin(), owned->end(), true));
    // Fewest owned beats cheapest: with three rims and one colour owned, a colour at 500 replaces
    // a rim at 100. Price decides only within a kind or between kinds with equal counts.
    for (std::size_t i = 0; i < owned->size() && i < price->size(); ++i)
      if (!(*owned)[i] && (*price)[i] <= money &&
          (!best || have < bestOwned || (have == bestOwned && (*price)[i] < best->price))) {
        best = ShopChoice{false, part, static_cast<int>(i), (*price)[i]};
        bestOwned = have;
      }
  }
  return best;
}

Routine Shopper::Shop() {
  co_await WaitForSeconds(1.f);
  // The garage shows the player's car once its model has arrived.
  co_await WaitUntil([] { return !Garage::instance || Garage::instance->currentCar; });
  MainMenu* menu = FindObjectOfType<MainMenu>();
  Garage* garage = Garage::instance;
  SaveManager* sm = SaveManager::instance;
  const std::optional<ShopChoice> choice = sm ? NextPurchase(*sm, prices) : std::nullopt;
  if (menu && garage && choice && choice->car) {
    menu->CallAction("BuyCars");
    co_await WaitForSeconds(0.5f);
    // Moves forward one car at a time, at most kCars times, so the loop ends even if the index
    // never matches. The instance is read again after each wait because the garage may be gone by
    // then.
    for (int step = 0; step < Garage::kCars && Garage::instance && Garage::instance->carIndex != choice->index; ++step) {
      Garage::instance->NextCar();
      co_await WaitUntil([] { return !Garage::instance || Garage::instance->cars[Garage::instance->carIndex]; });
      co_await WaitForSeconds(0.3f);
    }
    if (Garage* g = Garage::instance) g->CallAction("BuyCar");
    co_await WaitForSeconds(1.f);
    menu->CallAction("BackBuyCars");
    co_await WaitForSeconds(0.5f);
  } else if (menu && garage && choice) {
    // Both tables are indexed by the CarParts value, so their order must match the enum's.
    const char* open[] = {"OpenRimMenu", "OpenCarColorMenu", "OpenWindowColorMenu", "OpenWrapMenu"};
    const char* back[] = {"BackRim", "BackCarColor", "BackWindowColor", "BackWrap"};
    const int kind = static_cast<int>(choice->part);
    menu->CallAction("Customize");
    co_await WaitForSeconds(0.5f);
    menu->CallAction(open[kind]);
    co_await WaitForSeconds(0.5f);
    if (Garage* g = Garage::instance) {
      switch (choice->part) {
        case CarParts::RIM: g->SelectRim(choice->index); break;
        case CarParts::CAR_COLOR: g->SelectCarColor(choice->index); break;
        case CarParts::WINDOW_COLOR: g->SelectWindowColor(choice->index); break;
        case CarParts::WRAP: g->SelectWrap(choice->index); break;
      }
      co_await WaitForSeconds(0.5f);
      if (Garage* again = Garage::instance) again->BuyCarPart();
    }
    co_await WaitForSeconds(0.5f);
    menu->CallAction(back[kind]);
    co_await WaitForSeconds(0.3f);
    menu->CallAction("BackCustomize");
    co_await WaitForSeconds(0.5f);
  }
  if (MainMenu* m = FindObjectOfType<MainMenu>()) m->CallAction("Play");
}
