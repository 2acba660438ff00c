/*
 * Shows a part button's lock icon according to the saved ownership flags, and listens for part
 * purchases while enabled so that a bought part loses its lock at once. The second component
 * drains a fill image frame by frame, then switches its object off.
 */
#include "garage/lock_state.h"

#include "garage/garage.h"
#include "profile/save_manager.h"

void LockState::OnEnable() {
  token_ = Garage::OnPartLockAction.Add([this](CarParts part, int car, int i) { Unlock(part, car, i); });
  Transform* parent = transform()->parent();
  // Has to come before Init, which looks up the ownership flag by this index.
  index = parent ? MenuCar::IndexFromName(parent->gameObject()->name) : 0;
  Init();
}

void LockState::OnDisable() {
  Garage::OnPartLockAction.Remove(token_);
  token_ = 0;
}

Image* LockState::Icon() {
  if (!img) img = GetComponent<Image>();
  return img;
}

void LockState::Init() {
  SaveManager* sm = SaveManager::instance;
  if (!sm) return;
  const int car = sm->OwnedCarIndex();
  if (car < 0 || car >= static_cast<int>(sm->carDatas.carDataSlots.size())) return;
  const CarDataSlots& slot = sm->carDatas.carDataSlots[car];
  const std::vector<bool>* flags = nullptr;
  switch (thisPart) {
    case CarParts::RIM: flags = &slot.rims; break;
    case CarParts::CAR_COLOR: flags = &slot.carColors; break;
    case CarParts::WINDOW_COLOR: flags = &slot.windows; break;
    case CarParts::WRAP: flags = &slot.wraps; break;
    default: return;
  }
  // An index beyond the saved flags counts as not owned, so the icon stays visible.
  const bool owned = index >= 0 && index < static_cast<int>(flags->size()) && (*flags)[index];
  if (Image* icon = Icon()) icon->SetEnabled(!owned);
}

void LockState::Unlock(CarParts part, int, int i) {
  if (part != thisPart || i != index) return;
  if (Image* icon = Icon()) icon->SetEnabled(false);
}

void WaitRewarded::OnEnable() {
  if (img) return;
  std::vector<Image*> images = gameObject()->GetComponentsInChildren<Image>(true);
  if (images.size() >= 3) img = images[2];
}

void WaitRewarded::Update() {
  // With time 4, a frame of 0.02 s takes off 0.02 / 4 = 0.005, so a full fill of 1 lasts 200
  // frames.
  if (time > 0 && img) img->fillAmount -= Time::deltaTime / time;
  if (img && img->fillAmount <= 0) {
    time = 0;
    gameObject()->SetActive(false);
  }
}

void WaitRewarded::OnDisable() {
  if (img) img->fillAmount = 1;
  time = 4;
  transform()->SetLocalScale({1, 0, 1});
}
