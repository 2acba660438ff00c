/*
 * Switches the large map on and off and keeps an item on the highlight lists while its component
 * is enabled. SetActiveBigPanel does nothing when the panel is already in the wanted state, so
 * opening and closing work run only on a change. Close then undoes what Open remembered: the small
 * map's camera and the item sizes.
 */
#include "level/minimap_panels.h"

#include "platform/input/input.h"

void MiniMapBigPanel::Update() {
  if (Input::GetKeyDown(KeyCode::M)) {
    Log::Info("pressed m");
    if (bigPanel) SetActiveBigPanel(!bigPanel->activeSelf());
  }
}

void MiniMapBigPanel::SetActiveBigPanel(bool activeStatus) {
  Log::Info("set active big");
  if (!bigPanel || bigPanel->activeSelf() == activeStatus) return;
  bigPanel->SetActive(activeStatus);
  if (activeStatus)
    Open();
  else
    Close();
}

void MiniMapBigPanel::Open() {
  Log::Info("enable panel");
  if (minimapRenderer) {
    oldMinimapCamera = minimapRenderer->cameraToShow;
    if (oldMinimapCamera) oldMinimapCamera->SetEnabled(false);
  }
  if (bigMapMinimapCamera) {
    bigMapMinimapCamera->gameObject()->SetActive(true);
    if (rawImage) rawImage->texture = bigMapMinimapCamera->renderTarget;
  }
  // Sizes are stored before scaling: an item of 13 with a multiplier of 2 shows at 26 and goes
  // back to 13.
  scaled_.clear();
  for (MinimapItem* item : MinimapItem::All()) {
    scaled_.emplace_back(item, item->size);
    item->size = item->size * multiplierItem;
  }
}

void MiniMapBigPanel::Close() {
  Log::Info("disable panel");
  if (bigMapMinimapCamera) bigMapMinimapCamera->gameObject()->SetActive(false);
  if (oldMinimapCamera) {
    oldMinimapCamera->SetEnabled(true);
    if (minimapRenderer) minimapRenderer->cameraToShow = oldMinimapCamera;
  }
  // Restoring the remembered sizes instead of dividing keeps items that appeared while the map
  // was open at their size, and survives a multiplier of 0.
  for (auto& [item, size] : scaled_)
    if (item) item->size = size;
  scaled_.clear();
}

void MiniMapHighLight::OnEnable() {
  MinimapItem* item = minimapItem;
  if (!item) return;
  // The Contains tests keep an item that is already listed from being added twice.
  if (MinimapRenderer* r = MinimapRenderer::instance; r && !r->itemsToHighlight.Contains(item))
    r->itemsToHighlight.Add(item);
  if (MinimapCompass* c = MinimapCompass::instance; c && !c->itemsToHighlight.Contains(item))
    c->itemsToHighlight.Add(item);
}

// Removal uses the current minimapItem, so it must not be swapped while the component is enabled.
void MiniMapHighLight::OnDisable() {
  MinimapItem* item = minimapItem;
  if (!item) return;
  if (MinimapRenderer* r = MinimapRenderer::instance) r->itemsToHighlight.Remove(item);
  if (MinimapCompass* c = MinimapCompass::instance) c->itemsToHighlight.Remove(item);
}
