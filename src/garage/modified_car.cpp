/*
 * Dresses the player's car once at start: the saved part indices are copied from the owned car's
 * slot, then each step looks its index up in a catalogue and applies the result to the wheels or
 * materials. Without a save manager or a valid slot the car keeps its look.
 */
#include "garage/modified_car.h"

#include "platform/vehicle/vehicle.h"
#include "profile/save_manager.h"

namespace {
// Gives nullptr for an index outside the list, so a stale saved index skips that part. The pointer
// refers into the list and holds only while the list is unchanged.
template <class T>
const T* At(const std::vector<T>& list, int i) {
  return i >= 0 && i < static_cast<int>(list.size()) ? &list[i] : nullptr;
}
}  // namespace

void ModifiedCar::Start() {
  SaveManager* sm = SaveManager::instance;
  if (!sm) return;
  const int car = sm->OwnedCarIndex();
  if (car < 0 || car >= static_cast<int>(sm->carDatas.carDataSlots.size())) return;
  const CarDataSlots& slot = sm->carDatas.carDataSlots[car];
  rimIndex = slot.rimIndex;
  carColorIndex = slot.carColorIndex;
  windowIndex = slot.windowIndex;
  wrapIndex = slot.wrapIndex;
  CreateRims();
  SetCarColor();
  SetWindowColor();
  SetWrap();
}

void ModifiedCar::CreateRims() {
  auto* vehicle = GetComponent<CarController>();
  const std::string* rim = At(rimData.objs, rimIndex);
  if (!vehicle || !rim) return;
  for (std::size_t k = 0; k < vehicle->wheels.size() && k < 4; ++k) {
    GameObject* instance = Instantiate(*rim, vehicle->wheels[k].visual);
    // Entries 0 and 2 are the left wheels: the rim turned round faces outwards there.
    if (instance && (k == 0 || k == 2)) instance->transform()->SetLocalRotation(Quaternion::Euler(0, 180, 0));
  }
}

void ModifiedCar::SetCarColor() {
  if (!carMaterial) return;
  // An unknown colour index leaves the material's colour alone, but the finish below is still
  // applied.
  if (const Color* c = At(carColorData.colors, carColorIndex)) carMaterial->SetColor(*c);
  carMaterial->SetFloat("_Metallic", 0.6f);
  carMaterial->SetFloat("_Glossiness", 0.8f);
}

void ModifiedCar::SetWindowColor() {
  if (!windowMaterial) return;
  if (const Color* c = At(windowColorData.colors, windowIndex)) windowMaterial->SetColor(*c);
  windowMaterial->SetFloat("_Metallic", 0.8f);
  windowMaterial->SetFloat("_Glossiness", 0.9f);
}

void ModifiedCar::SetWrap() {
  if (!carMaterial) return;
  const std::string* path = At(wrapData.wraps, wrapIndex);
  // Wrap 0, an unknown index and an empty path all clear the decal, so no earlier texture stays on
  // the material.
  carMaterial->SetTexture("_DecalTex", wrapIndex > 0 && path && !path->empty() ? Texture2D::Load(*path) : nullptr);
}
