#pragma once
// The decal editor's screen: one list of layer buttons per UV area (only the current area's shows),
// a category panel with a thumbnail grid per category, the layer edit panel with the price of the
// decal being placed, three views (left, top, right) that pick the area and the way finger moves
// map onto it, width-only and height-only scaling locks, a horizontal flip, the colour picker and
// the layer counter against the limit per area.
//
// A decal of a priced category is paid for when the player confirms it with OK; when the money is
// short, OK only plays the button sound and the decal stays provisional (back removes it).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "profile/catalogue.h"

namespace DecalSystem {

class ColorPicker;
class DecalLayer;
class DecalsController;
struct UVArea;

class DecalSystemUI : public Component {
 public:
  static inline Ref<DecalSystemUI> instance;

  int maxLayerCount = 10;
  Ref<GameObject> mainSelectUI;
  Ref<GameObject> layerEditUI;
  Ref<GameObject> categoryUI;
  // Templates (registered with the engine) of a layer button (a button, maybe a child image
  // "Thumbnail"), a category's thumbnail container, an area's layer-button container and a
  // thumbnail (a child "Button" with a button and an image).
  std::string UIPrefabDecalLayer = "DecalLayerButton";
  std::string UIPrefabThumbnailsContainer = "DecalThumbnailsContainer";
  std::string UIPrefabLayersContainer = "DecalLayersContainer";
  std::string UIPrefabThumbnail = "DecalThumbnail";
  Ref<GameObject> categoryContent;  // parent of the category buttons, each named as its category
  Ref<ScrollRect> layersScrollRect;
  Ref<ScrollRect> thumbnailsScrollRect;
  Ref<Text> okPrice;
  Ref<Text> layerCountText;
  Ref<Button> leftViewButton, topViewButton, rightViewButton;
  Ref<Button> addLayerButton;
  Ref<Button> editOkButton, editDeleteButton;
  Ref<Button> lockXButton, lockYButton;
  Ref<ColorPicker> colorPicker;
  Ref<Toggle> flipHToggle;

  // Told the view (0 left, 1 top, 2 right) when a view button is pressed: the showroom camera
  // turns to that side of the car.
  std::function<void(int)> onViewChanged;
  // Set when the player changed the design since the car was bound (a save is worth making).
  bool designChanged = false;

  // Bound by the layout.
  void AddButtonOnClick();
  void SetCategoryOnClick(const std::string& name);
  void CloseCategory();
  void BackDecalEdit();
  void OnAreaChanged(int areaIndex);
  void OnThumbnailClicked(int textureIndex);
  void OnEditOk();
  void OnEditDelete();
  void LeftView();
  void TopView();
  void RightView();

  // Called by the controller.
  void ResetLayerButton();
  void OnControllerLoadedLayer(DecalLayer* layer, int texIndex);
  void SetLayerCountText();

  // State, for the layout and tests.
  bool IsPriced() const { return isPriced; }
  int CurrentDecalPrice() const { return currentDecalPrice; }
  bool IsLockedX() const { return isLockedX; }
  bool IsLockedY() const { return isLockedY; }
  Image* LockXMark() const { return lockXImg; }
  Image* LockYMark() const { return lockYImg; }
  Image* ViewMark(int view) const { return view == 0 ? leftViewImg : view == 1 ? topViewImg : rightViewImg; }
  Button* LayerButton(const DecalLayer* layer) const;
  RectTransform* CurrentLayerContainer() const { return currentLayerContainer; }
  RectTransform* CurrentThumbnailContainer() const { return currentThumbnailContainer; }
  Button* CurrentCategoryButton() const { return currentCategoryButton; }
  const std::vector<Ref<GameObject>>* Thumbnails(int category) const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void CreateLayersContainers();
  void CreateCategoriesContainers();
  void InstantiateDecalsThumbnails();
  void AddLayer(int texIndex);
  Button* MakeLayerButton(DecalLayer* layer, RectTransform* container, int texIndex);
  void OnLayerButtonClicked(int layerIndex);
  void OnColorChanged(Color c);
  void OnFlipHClicked(bool flipped);
  void OnLockX();
  void OnLockY();
  void EnableLayerOptions(bool enabled);
  void RemoveCurrentLayer();
  void ShowView(int view, int areaIndex);
  void ShowColorPicker(bool show);
  void TintThumbnail(const DecalLayer* layer);
  // Marks the current layer's button (its "Selected" child) and unmarks the others.
  void ShowSelectedLayer();
  int CategoryIndexByName(const std::string& name) const;
  Button* CategoryButtonByName(const std::string& name) const;

  Ref<DecalsController> dc;
  Ref<GameObject> thumbnailsContentParent;
  Ref<GameObject> layersContentParent;
  Ref<RectTransform> currentThumbnailContainer;
  std::vector<std::vector<Ref<GameObject>>> categoryThumbnails;  // by category index, by image
  Ref<RectTransform> currentLayerContainer;
  std::map<const DecalLayer*, Ref<Button>> layersButtons;
  Ref<Button> currentCategoryButton;
  Ref<Image> lockXImg, lockYImg;
  Ref<Image> leftViewImg, topViewImg, rightViewImg;
  bool isLockedX = false, isLockedY = false;
  bool isPriced = false;
  int currentDecalPrice = 0;
  std::vector<Ref<RectTransform>> categoryContainers;
  std::map<const UVArea*, Ref<RectTransform>> layersContainers;
};

}  // namespace DecalSystem
