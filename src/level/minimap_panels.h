#pragma once
// The level's minimap panels: the large map switch, highlighting an item while its object is
// active, and the empty marker component of the scanner objects.
#include <utility>
#include <vector>

#include "platform/core/core.h"
#include "platform/minimap/minimap.h"
#include "platform/ui/ui.h"

// Opens the large map over the screen and closes it again (its button, M; the level manager's
// back key closes it too).
class MiniMapBigPanel : public Component {
 public:
  float multiplierItem = 1.f;  // item sizes are scaled by it while the large map is open
  Ref<GameObject> bigPanel;
  Ref<MinimapRenderer> minimapRenderer;
  Ref<RawImage> rawImage;
  Ref<MinimapCamera> bigMapMinimapCamera;
  std::vector<Ref<GameObject>> scanners;  // not read
  Ref<MinimapCamera> oldMinimapCamera;    // the small map's camera while the large one is open

  void SetActiveBigPanel(bool activeStatus);

 protected:
  void Update() override;

 private:
  void Open();
  void Close();
  // The items scaled at opening with the size each had, so closing restores exactly those.
  std::vector<std::pair<Ref<MinimapItem>, Vector3>> scaled_;
};

// Keeps minimapItem on the renderer's and the compass's highlight lists while its object is active.
class MiniMapHighLight : public Component {
 public:
  Ref<MinimapItem> minimapItem;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Marks a scanner object of the minimap; no behaviour.
class MinimapScannerGroup : public Component {};
