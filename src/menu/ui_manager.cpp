/*
 * Claims the scene's instance and routes the profile's money display to ShowMoney.
 */
#include "menu/ui_manager.h"

#include "menu/utils.h"
#include "platform/core/singleton.h"
#include "profile/save_manager.h"

void UIManager::Awake() {
  // An object that fails the claim must not take over the money display.
  if (!ClaimSceneSingleton(instance, this)) return;
  SaveManager::moneyDisplay = {this, [this](const std::string& text, int direction) { ShowMoney(text, direction); }};
}

void UIManager::ShowMoney(const std::string& text, int direction) {
  if (!moneyText) return;
  // A direction of 0 changes the text without an effect.
  moneyText->text = text;
  if (direction < 0) Tarvello::Utils::MoneyTextAnimDown(moneyText);
  if (direction > 0) Tarvello::Utils::MoneyTextAnimUp(moneyText);
}
