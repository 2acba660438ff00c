/*
 * Runs the decal editor's screen: it builds the layer and thumbnail lists from the controller's
 * areas and categories, and turns clicks into calls on the controller. A clicked thumbnail adds a
 * layer that stays provisional, marked by isPriced, until OK charges for it; going back or
 * changing the view removes it again. The controller holds the current area, category and layer,
 * while this class keeps the buttons and containers that mirror them, so the two have to change
 * together. Start must initialise the controller before the lists are built, since they are sized
 * from its data.
 */
#include "decals/decal_system_ui.h"

#include "decals/color_picker.h"
#include "decals/decal_layer.h"
#include "decals/decal_touch.h"
#include "decals/decals_controller.h"
#include "menu/sound_manager.h"
#include "profile/save_manager.h"

namespace DecalSystem {
namespace {

void Show(GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
void Show(RectTransform* r, bool on) {
  if (r) r->gameObject()->SetActive(on);
}

// The n-th image (0: the object's own) in an object's hierarchy, inactive ones included.
Image* NthImage(Component* c, std::size_t n) {
  if (!c) return nullptr;
  auto images = c->gameObject()->GetComponentsInChildren<Image>(true);
  return n < images.size() ? images[n] : nullptr;
}

void SetMark(Image* mark, bool on) {
  if (mark) mark->gameObject()->SetActive(on);
}

Image* ThumbnailImage(Button* b) {
  if (!b) return nullptr;
  Transform* t = b->transform()->Find("Thumbnail");
  return t ? t->gameObject()->GetComponent<Image>() : nullptr;
}

// A layer button's "Selected" child, if the layout gives it one: shown on the layer being edited.
void MarkSelected(Button* b, bool on) {
  if (!b) return;
  if (Transform* t = b->transform()->Find("Selected")) t->gameObject()->SetActive(on);
}

std::shared_ptr<Sprite> ThumbnailSprite(const DecalCategory& c, int i) {
  // An index outside the category's list gives no sprite instead of reading past the end.
  if (i < 0 || i >= static_cast<int>(c.thumbnails.size())) return nullptr;
  return UIAtlas::Load(c.thumbnails[i]);
}

}  // namespace

void DecalSystemUI::Awake() {
  // The first instance stays; a later one removes its own object and never registers.
  if (instance && instance.get() != this) {
    Object::Destroy(gameObject());
    return;
  }
  instance = this;
}

void DecalSystemUI::OnDestroy() {
  // A duplicate being destroyed must not unregister the instance in use.
  if (instance.get() == this) instance = nullptr;
}

void DecalSystemUI::Start() {
  dc = DecalsController::instance.get();
  // The areas and categories read further down belong to the controller, so it is initialised
  // first.
  if (DecalsController* c = dc) c->Init();
  if (ColorPicker* p = colorPicker) p->onColorChanged.AddListener([this](Color c) { OnColorChanged(c); });
  if (Toggle* t = flipHToggle) t->onValueChanged.AddListener([this](bool on) { OnFlipHClicked(on); });
  if (Button* b = lockXButton) b->onClick.AddListener([this] { OnLockX(); });
  if (Button* b = lockYButton) b->onClick.AddListener([this] { OnLockY(); });

  // Picked by position in the hierarchy: 2 is the third image counting the button's own, so
  // reordering the button's children changes which one serves as the mark.
  lockXImg = NthImage(lockXButton, 2);
  lockYImg = NthImage(lockYButton, 2);
  SetMark(lockXImg, false);
  SetMark(lockYImg, false);
  isLockedX = isLockedY = isPriced = false;

  if (Button* b = leftViewButton) b->onClick.AddListener([this] { LeftView(); });
  if (Button* b = topViewButton) b->onClick.AddListener([this] { TopView(); });
  if (Button* b = rightViewButton) b->onClick.AddListener([this] { RightView(); });
  leftViewImg = NthImage(leftViewButton, 1);
  topViewImg = NthImage(topViewButton, 1);
  rightViewImg = NthImage(rightViewButton, 1);
  // The left view is marked at the start because the starting area below, 2, is the one LeftView
  // selects.
  SetMark(leftViewImg, true);
  SetMark(topViewImg, false);
  SetMark(rightViewImg, false);

  if (Button* b = editOkButton) b->onClick.AddListener([this] { OnEditOk(); });
  if (Button* b = editDeleteButton) b->onClick.AddListener([this] { OnEditDelete(); });

  // The listener is hooked by now, but a colour event without a current layer is dropped by
  // OnColorChanged.
  if (ColorPicker* p = colorPicker) p->CurrentColor(Color::white);
  EnableLayerOptions(false);
  // The order matters from here on: category containers have to exist before SetCategoryOnClick
  // can show one, and thumbnails are created inside them last.
  CreateLayersContainers();
  if (DecalsController* c = dc) c->SetCurrentArea(2);
  CreateCategoriesContainers();
  SetCategoryOnClick("Basic");
  InstantiateDecalsThumbnails();
}

// ---- building the lists ------------------------------------------------------------------------

void DecalSystemUI::CreateLayersContainers() {
  layersButtons.clear();
  layersContainers.clear();
  DecalsController* c = dc;
  ScrollRect* scroll = layersScrollRect;
  if (!c || !scroll) return;
  Transform* viewport = scroll->transform()->Find("Viewport");
  if (!viewport) return;
  layersContentParent = viewport->gameObject();
  // Goes from the last child down, since each immediate removal shifts the indices of the children
  // after it.
  for (int i = viewport->childCount() - 1; i >= 0; --i) Object::DestroyImmediate(viewport->GetChild(i)->gameObject());
  for (UVArea& area : c->uvAreas) {
    GameObject* box = Instantiate(UIPrefabLayersContainer, viewport);
    if (!box) continue;
    box->name = "Content " + area.name;
    box->SetActive(false);
    // Keyed by the area's address, so the controller's area list must not be reallocated while
    // this map is in use.
    layersContainers[&area] = box->GetComponent<RectTransform>();
  }
  // Opens the list of area 2, the area Start makes current; with fewer areas no list is shown yet.
  if (c->uvAreas.size() > 2) {
    currentLayerContainer = layersContainers[&c->uvAreas[2]];
    Show(currentLayerContainer, true);
    scroll->content = currentLayerContainer.get();
  }
}

void DecalSystemUI::CreateCategoriesContainers() {
  DecalsController* c = dc;
  ScrollRect* scroll = thumbnailsScrollRect;
  if (!c || !scroll) return;
  Transform* viewport = scroll->transform()->Find("Viewport");
  if (!viewport) return;
  thumbnailsContentParent = viewport->gameObject();
  const auto& cats = c->categoryData.categories;
  categoryThumbnails.assign(cats.size(), {});
  // Every image gets a slot in advance, so a thumbnail that can't be created leaves an empty slot
  // and the others keep their index.
  for (std::size_t k = 0; k < cats.size(); ++k) categoryThumbnails[k].resize(cats[k].thumbnails.size());
  for (int i = viewport->childCount() - 1; i >= 0; --i) Object::DestroyImmediate(viewport->GetChild(i)->gameObject());
  categoryContainers.clear();
  for (const DecalCategory& cat : cats) {
    GameObject* box = Instantiate(UIPrefabThumbnailsContainer, viewport);
    RectTransform* r = box ? box->GetComponent<RectTransform>() : nullptr;
    if (box) {
      box->name = "Content " + cat.name;
      box->SetActive(false);
    }
    // A null entry is stored too when the prefab fails, so positions here keep matching the
    // category indices.
    categoryContainers.push_back(r);
  }
  if (!categoryContainers.empty()) {
    // Only noted as current and still hidden; SetCategoryOnClick is what makes a container
    // visible.
    currentThumbnailContainer = categoryContainers[0].get();
    scroll->content = currentThumbnailContainer.get();
  }
}

void DecalSystemUI::InstantiateDecalsThumbnails() {
  DecalsController* c = dc;
  if (!c) return;
  const auto& cats = c->categoryData.categories;
  for (std::size_t k = 0; k < cats.size() && k < categoryContainers.size(); ++k) {
    RectTransform* box = categoryContainers[k];
    if (!box) continue;
    for (std::size_t i = 0; i < cats[k].thumbnails.size(); ++i) {
      GameObject* thumb = Instantiate(UIPrefabThumbnail, box->transform());
      if (!thumb) continue;
      thumb->name = "Thumbnail" + std::to_string(i);
      categoryThumbnails[k][i] = thumb;
      Transform* buttonObject = thumb->transform()->Find("Button");
      if (!buttonObject) continue;
      if (auto* image = buttonObject->gameObject()->GetComponent<Image>()) {
        image->sprite = ThumbnailSprite(cats[k], static_cast<int>(i));
        image->preserveAspect = true;
      }
      if (auto* b = buttonObject->gameObject()->GetComponent<Button>()) {
        // The click passes the image index alone; OnThumbnailClicked takes the category from the
        // controller, so the visible container and the controller's current category have to
        // agree.
        const int index = static_cast<int>(i);
        b->onClick.AddListener([this, index] { OnThumbnailClicked(index); });
      }
    }
  }
}

// ---- categories and adding ---------------------------------------------------------------------

int DecalSystemUI::CategoryIndexByName(const std::string& name) const {
  DecalsController* c = dc;
  if (!c) return 0;
  // An unknown name falls back to category 0, and of two categories with the same name the later
  // one wins.
  int found = 0;
  const auto& cats = c->categoryData.categories;
  for (std::size_t k = 0; k < cats.size(); ++k)
    if (cats[k].name == name) found = static_cast<int>(k);
  return found;
}

Button* DecalSystemUI::CategoryButtonByName(const std::string& name) const {
  GameObject* parent = categoryContent;
  if (!parent) return nullptr;
  // Relies on the button objects being named exactly like their categories.
  Transform* t = parent->transform()->Find(name);
  return t ? t->gameObject()->GetComponent<Button>() : nullptr;
}

void DecalSystemUI::SetCategoryOnClick(const std::string& name) {
  DecalsController* c = dc;
  if (!c || c->categoryData.categories.empty()) return;
  const int index = CategoryIndexByName(name);
  c->SetCurrentCategory(index);
  // The old container is hidden before the variable is overwritten, or it would stay visible under
  // the new one.
  Show(currentThumbnailContainer, false);
  if (index < static_cast<int>(categoryContainers.size())) {
    currentThumbnailContainer = categoryContainers[index].get();
    Show(currentThumbnailContainer, true);
    if (ScrollRect* s = thumbnailsScrollRect) s->content = currentThumbnailContainer.get();
  }
  ShowColorPicker(c->GetCurrentCategory() && c->GetCurrentCategory()->isColor);
  // The current category's button is the one that can't be clicked, so the previous one is
  // released before the new one is disabled. A name without a button leaves them all clickable.
  if (Button* b = currentCategoryButton) b->interactable = true;
  currentCategoryButton = CategoryButtonByName(name);
  if (Button* b = currentCategoryButton) b->interactable = false;
}

void DecalSystemUI::AddButtonOnClick() {
  Show(categoryUI.get(), true);
  Show(layerEditUI.get(), false);
  // Reopens the panel on the category last chosen. Its name is read from the disabled button and
  // given to the controller again, so that the next thumbnail click resolves to the list on show.
  if (Button* b = currentCategoryButton) {
    b->interactable = true;
    const std::string name = b->gameObject()->name;
    currentCategoryButton = CategoryButtonByName(name);
    if (Button* again = currentCategoryButton) again->interactable = false;
    if (DecalsController* c = dc) c->SetCurrentCategory(CategoryIndexByName(name));
  }
  if (ScrollRect* s = thumbnailsScrollRect) s->gameObject()->SetActive(true);
}

void DecalSystemUI::CloseCategory() { Show(categoryUI.get(), false); }

void DecalSystemUI::OnThumbnailClicked(int textureIndex) {
  DecalsController* c = dc;
  if (!c || !c->GetCurrentCategory()) return;
  // A copy, so the price, sprite and colour choice below come from one category whatever the
  // controller's current one becomes.
  const DecalCategory category = *c->GetCurrentCategory();
  AddLayer(textureIndex);
  DecalLayer* layer = c->GetCurrentLayer();
  // Without a layer there is nothing to edit or charge for, so the category panel stays open.
  if (!layer) return;
  c->SetCurrentLayerImage(category, textureIndex);
  if (Image* image = ThumbnailImage(LayerButton(layer))) {
    image->sprite = ThumbnailSprite(category, textureIndex);
    image->color = layer->color;
  }
  CloseCategory();
  Show(layerEditUI.get(), true);
  // Set silently: a normal change would raise OnFlipHClicked and act on the layer just added.
  if (Toggle* t = flipHToggle) t->SetIsOnWithoutNotify(false);
  if (ColorPicker* p = colorPicker) p->CurrentColor(layer->color);
  ShowColorPicker(category.isColor);
  // From here the layer is provisional: OnEditOk charges the price stored below, while
  // BackDecalEdit or a change of area takes the layer away.
  isPriced = true;
  if (Text* t = okPrice) t->text = Format::N0(category.price);
  currentDecalPrice = category.price;
  // Comes after the edit panel is shown, because no layer is marked while that panel is inactive.
  ShowSelectedLayer();
}

void DecalSystemUI::AddLayer(int texIndex) {
  DecalsController* c = dc;
  if (!c) return;
  DecalLayer* layer = c->AddLayer(texIndex);
  if (!layer) return;
  MakeLayerButton(layer, currentLayerContainer, texIndex);
}

Button* DecalSystemUI::MakeLayerButton(DecalLayer* layer, RectTransform* container, int) {
  // An area without a list container still keeps its layer, just without a button.
  if (!container) return nullptr;
  GameObject* go = Instantiate(UIPrefabDecalLayer, container->transform());
  if (!go) return nullptr;
  go->name = layer->name;
  go->transform()->SetAsFirstSibling();  // the newest layer at the top of the list
  Button* b = go->GetComponent<Button>();
  if (!b) return nullptr;
  // The index is taken at the time of the click: removing a layer moves the others up.
  b->onClick.AddListener([this, layer] {
    DecalsController* c = dc;
    if (!c || !c->GetCurrentArea()) return;
    // The captured pointer is only compared until it is found among the current area's layers, so
    // a click whose layer is gone or lies in another area does nothing and never reads through it.
    for (const auto& l : c->GetCurrentArea()->layers)
      if (l.get() == layer) return OnLayerButtonClicked(layer->GetIndex());
  });
  layersButtons[layer] = b;
  return b;
}

Button* DecalSystemUI::LayerButton(const DecalLayer* layer) const {
  auto it = layersButtons.find(layer);
  return it == layersButtons.end() ? nullptr : it->second.get();
}

const std::vector<Ref<GameObject>>* DecalSystemUI::Thumbnails(int category) const {
  return category >= 0 && category < static_cast<int>(categoryThumbnails.size()) ? &categoryThumbnails[category]
                                                                                  : nullptr;
}

// ---- editing -----------------------------------------------------------------------------------

void DecalSystemUI::OnLayerButtonClicked(int layerIndex) {
  DecalsController* c = dc;
  if (!c) return;
  // Has to precede the colour picker update below, whose events write their colour to whichever
  // layer is current.
  c->SetCurrentLayer(layerIndex);
  EnableLayerOptions(true);
  Show(categoryUI.get(), false);
  Show(layerEditUI.get(), true);
  if (DecalLayer* layer = c->GetCurrentLayer()) {
    if (ColorPicker* p = colorPicker) p->CurrentColor(layer->color);
    // Shows the layer's own flip without raising the toggle's event, which would flip it again
    // through the controller.
    if (Toggle* t = flipHToggle) t->SetIsOnWithoutNotify(layer->flippedH);
  }
  ShowColorPicker(c->GetCurrentCategory() && c->GetCurrentCategory()->isColor);
  isPriced = false;
  if (Text* t = okPrice) t->text = "";
  ShowSelectedLayer();
}

void DecalSystemUI::ShowSelectedLayer() {
  DecalsController* c = dc;
  // Only while the layer is being edited: after OK or back the list is browsed again.
  GameObject* edit = layerEditUI;
  const DecalLayer* current = c && (!edit || edit->activeSelf()) ? c->GetCurrentLayer() : nullptr;
  // With no layer being edited the comparison value is null, which matches no key, so all the
  // marks go out.
  for (auto& [layer, button] : layersButtons) MarkSelected(button, layer == current);
}

void DecalSystemUI::TintThumbnail(const DecalLayer* layer) {
  if (Image* image = ThumbnailImage(LayerButton(layer))) image->color = layer->color;
}

void DecalSystemUI::OnColorChanged(Color c) {
  DecalsController* d = dc;
  DecalLayer* layer = d ? d->GetCurrentLayer() : nullptr;
  // The picker also raises events while it is being set up, when there may be no layer to colour.
  if (!layer) return;
  layer->SetColor(c);
  TintThumbnail(layer);
}

void DecalSystemUI::OnFlipHClicked(bool flipped) {
  DecalsController* c = dc;
  if (!c || !c->GetCurrentLayer()) return;
  c->FlipCurrentLayerHorizontally(flipped);
}

void DecalSystemUI::OnLockX() {
  DecalsController* c = dc;
  DecalTouch* touch = c ? c->decalTouch.get() : nullptr;
  // The two locks exclude each other: turning one on turns the other off, and pressing an active
  // one releases both. With Y locked, a press here clears isLockedY, passes X on and Y off to the
  // touch handler, moves the mark, and the last line sets isLockedX.
  if (isLockedX) {
    if (touch) touch->SetScaleX(false);
    SetMark(lockXImg, false);
    SetMark(lockYImg, false);
  } else {
    isLockedY = false;
    if (touch) {
      touch->SetScaleX(true);
      touch->SetScaleY(false);
    }
    SetMark(lockXImg, true);
    SetMark(lockYImg, false);
  }
  isLockedX = !isLockedX;
}

void DecalSystemUI::OnLockY() {
  DecalsController* c = dc;
  DecalTouch* touch = c ? c->decalTouch.get() : nullptr;
  // The mirror image of OnLockX; a change to one has to be made in the other, or flags, marks and
  // touch handler drift apart.
  if (isLockedY) {
    if (touch) touch->SetScaleY(false);
    SetMark(lockXImg, false);
    SetMark(lockYImg, false);
  } else {
    isLockedX = false;
    if (touch) {
      touch->SetScaleY(true);
      touch->SetScaleX(false);
    }
    SetMark(lockYImg, true);
    SetMark(lockXImg, false);
  }
  isLockedY = !isLockedY;
}

void DecalSystemUI::EnableLayerOptions(bool enabled) {
  // Acts on the thumbnail list's object and nothing else.
  if (ScrollRect* s = thumbnailsScrollRect) s->gameObject()->SetActive(enabled);
}

void DecalSystemUI::ShowColorPicker(bool show) {
  if (ColorPicker* p = colorPicker) p->gameObject()->SetActive(show);
}

// ---- leaving the edit panel --------------------------------------------------------------------

void DecalSystemUI::OnEditOk() {
  DecalsController* c = dc;
  // Layers picked from the list and free decals skip the payment and are confirmed directly.
  if (isPriced && currentDecalPrice > 0 && c && c->GetCurrentLayer()) {
    SaveManager* sm = SaveManager::instance;
    // With 300 in hand and a price of 500 the method ends inside this branch: the panel stays open
    // and isPriced stays set, so going back still removes the decal. With 700 the balance becomes
    // 200.
    if (sm && sm->PlayerMoney() < currentDecalPrice) {
      // Not enough money: the decal stays provisional until it is paid for or taken back.
      if (SoundManager* s = SoundManager::instance) s->PlayButtonSound();
      GameEvent("decalRefused").Add("price", currentDecalPrice).Add("money", sm->PlayerMoney()).Emit();
      return;
    }
    if (sm) {
      // Deducted and saved before the event is sent, so the event reports the money left after the
      // purchase.
      sm->PlayerMoney(sm->PlayerMoney() - currentDecalPrice);
      sm->SaveGameData();
      if (SoundManager* s = SoundManager::instance) s->PlayPurchaseSound();
      GameEvent("decalPurchase").Add("price", currentDecalPrice).Add("money", sm->PlayerMoney()).Emit();
    }
  }
  // Confirmed (and paid once): a second OK, a later back or a view change keeps it uncharged.
  if (c && c->GetCurrentLayer()) isPriced = false;
  if (DecalLayer* layer = c ? c->GetCurrentLayer() : nullptr) {
    Show(layerEditUI.get(), false);
    GameEvent("decalLayer")
        .Add("area", c->GetAreaIndex(layer->area))
        .Add("category", layer->category.index)
        .Add("image", layer->textureIndex)
        .Add("count", c->GetCurrentAreaLayerCount())
        .Emit();
  }
  Show(layerEditUI.get(), false);
  Show(mainSelectUI.get(), true);
  if (c) c->StopFingerInput();
  designChanged = true;
  // Runs once the edit panel is hidden, so the refresh of the marks inside it also clears the
  // selection.
  SetLayerCountText();
}

void DecalSystemUI::BackDecalEdit() {
  DecalsController* c = dc;
  if (c) c->StopFingerInput();
  // An unpaid layer leaves as if it had never been added, and the design does not count as
  // changed.
  if (isPriced)
    RemoveCurrentLayer();
  else if (c && c->GetCurrentLayer())
    designChanged = true;  // a chosen layer may have been moved
  isPriced = false;
  Show(layerEditUI.get(), false);
  // Counted after the possible removal, so the number shown and the state of the add button match
  // the layers left.
  SetLayerCountText();
}

void DecalSystemUI::OnEditDelete() {
  Show(mainSelectUI.get(), true);
  DecalsController* c = dc;
  // Decided before the layer goes, since the test needs it: deleting a paid layer changes the
  // design, deleting a provisional one restores what was there.
  if (c && c->GetCurrentLayer() && !isPriced) designChanged = true;
  RemoveCurrentLayer();
  SetLayerCountText();
  BackDecalEdit();
}

void DecalSystemUI::RemoveCurrentLayer() {
  DecalsController* c = dc;
  if (!c || !c->GetCurrentLayer()) return;
  DecalLayer* layer = c->GetCurrentLayer();
  // The button goes first, while the layer still exists to be looked up; the controller removes
  // the layer itself at the end. A missing button is logged and does not stop that removal.
  auto it = layersButtons.find(layer);
  if (it == layersButtons.end()) {
    Log::Error("Element not found in dictionary.");
  } else {
    if (Button* b = it->second) {
      // Clears the handlers that hold the layer's address before the button is destroyed.
      b->onClick.RemoveAllListeners();
      Object::DestroyImmediate(b->gameObject());
    }
    layersButtons.erase(it);
  }
  c->RemoveCurrentLayer();
}

// ---- views and areas ---------------------------------------------------------------------------

void DecalSystemUI::ShowView(int view, int areaIndex) {
  DecalsController* c = dc;
  if (DecalTouch* touch = c ? c->decalTouch.get() : nullptr) {
    if (view == 0) touch->LeftView();
    if (view == 1) touch->TopView();
    if (view == 2) touch->RightView();
  }
  // Also takes back an unpaid decal and closes the edit and category panels, so switching the view
  // always ends the current edit.
  OnAreaChanged(areaIndex);
  SetMark(leftViewImg, view == 0);
  SetMark(topViewImg, view == 1);
  SetMark(rightViewImg, view == 2);
  // Called last, when the area, the lists and the marks already show the new view.
  if (onViewChanged) onViewChanged(view);
}

// Views count left, top, right as 0, 1, 2, while the matching areas run the other way as 2, 1, 0.
void DecalSystemUI::LeftView() { ShowView(0, 2); }
void DecalSystemUI::TopView() { ShowView(1, 1); }
void DecalSystemUI::RightView() { ShowView(2, 0); }

void DecalSystemUI::OnAreaChanged(int areaIndex) {
  DecalsController* c = dc;
  // A bad index returns before anything is touched, so an unpaid decal stays as it is.
  if (!c || areaIndex < 0 || areaIndex >= static_cast<int>(c->uvAreas.size())) return;
  // A provisional decal left behind by switching views would be kept unpaid: take it back first.
  if (isPriced) RemoveCurrentLayer();
  isPriced = false;
  c->StopFingerInput();
  // Follows the removal above, which works on the current layer and so needs the old area to be
  // still selected.
  c->SetCurrentArea(areaIndex);
  Show(currentLayerContainer, false);
  // An area that got no container adds an empty entry here, which Show passes over.
  currentLayerContainer = layersContainers[&c->uvAreas[areaIndex]];
  Show(currentLayerContainer, true);
  if (ScrollRect* s = layersScrollRect) s->content = currentLayerContainer.get();
  Show(layerEditUI.get(), false);
  Show(categoryUI.get(), false);
  EnableLayerOptions(false);
  SetLayerCountText();
}

// ---- counter and reset -------------------------------------------------------------------------

void DecalSystemUI::SetLayerCountText() {
  DecalsController* c = dc;
  // Counts the current area alone, so the limit applies to each area separately.
  const int count = c ? c->GetCurrentAreaLayerCount() : 0;
  if (Text* t = layerCountText) t->text = std::to_string(count) + "/" + std::to_string(maxLayerCount);
  if (Button* b = addLayerButton) b->interactable = count != maxLayerCount;
  // Every caller that updates the count also gets its selection marks refreshed, so this belongs
  // after the panel changes.
  ShowSelectedLayer();
}

void DecalSystemUI::ResetLayerButton() {
  // Removes the buttons only; the layers are not touched here. The map is cleared after the loop,
  // as erasing inside it would upset the iteration.
  for (auto& [layer, button] : layersButtons)
    if (Button* b = button) {
      b->onClick.RemoveAllListeners();
      Object::DestroyImmediate(b->gameObject());
    }
  layersButtons.clear();
  isPriced = false;
  // The design as it stands now becomes the starting point, with nothing unpaid and nothing
  // changed.
  designChanged = false;
}

void DecalSystemUI::OnControllerLoadedLayer(DecalLayer* layer, int texIndex) {
  DecalsController* c = dc;
  if (!c || !layer) return;
  // Found through the layer's own area, because a loaded layer may belong to an area whose list is
  // not on show.
  auto it = layersContainers.find(layer->area);
  RectTransform* container = it == layersContainers.end() ? nullptr : it->second.get();
  Button* b = MakeLayerButton(layer, container, texIndex);
  if (Image* image = ThumbnailImage(b)) {
    // The picture comes from the controller's current category, so that has to be the layer's
    // category when this is called.
    if (const DecalCategory* cat = c->GetCurrentCategory()) image->sprite = ThumbnailSprite(*cat, texIndex);
    image->color = layer->color;
  }
  c->StopFingerInput();
}

}  // namespace DecalSystem
