/*
 * Builds the decal editor's panels in code and joins them to the controller that holds the design
 * and the component that runs the panels. Build comes first: it resets and fills the one shared
 * State that the rest reads, and until then opening, closing, sharing and importing do nothing or
 * report failure. Open picks the player's car, notes its paint texture and hands its material to
 * the controller; Close either saves the changed design or gives that texture back. Design codes
 * go out through Share and come in through the import panel, or through ImportDesign, which needs
 * no open editor and saves from a per-frame component.
 */
#include "scenes/decal_editor_screen.h"

#include <string>

#include "decals/color_picker.h"
#include "decals/decal_system_ui.h"
#include "decals/decal_touch.h"
#include "decals/decals_controller.h"
#include "garage/camera_rotate.h"
#include "garage/garage.h"
#include "garage/menu_car.h"
#include "menu/sound_manager.h"
#include "menu/widgets.h"
#include "platform/input/input.h"
#include "platform/localization/localization.h"
#include "platform/render/render.h"
#include "profile/save_manager.h"

namespace DecalEditorScreen {
namespace {

using namespace widgets;
using namespace DecalSystem;

const Color kMark = widgets::kAccent;
constexpr float kSide = 300;  // width of the side panels

// Camera views of the editor (pitch, yaw) for the left, top and right views. The top view looks
// down from the car's right side, so the top strip reads as the layout lays it (nose to the right,
// the car's left side up) and finger moves map straight onto it, as on the sides.
const Vector3 kViews[] = {{8, 290, 0}, {72, 110, 0}, {8, 110, 0}};

// What the free functions and click handlers share between calls. The references start out empty
// and are tested before use, so a call made before Build falls through without effect.
struct State {
  Ref<GameObject> editor;
  Ref<RectTransform> customize;
  Ref<DecalsController> dc;
  Ref<DecalSystemUI> ui;
  Ref<MenuCar> car;
  std::shared_ptr<Texture> before;  // what the paint showed when the editor opened
  Ref<Text> message;
  Ref<GameObject> importPanel;
  Ref<InputField> codeField;
  Ref<Text> importMessage;
};
// A function-local static, so it exists from the first call whatever the start-up order. Handlers
// that call this when clicked see the State of the latest Build rather than a captured copy.
State& S() {
  static State state;
  return state;
}

RectTransform* Panel(RectTransform* parent, const std::string& name, Vector2 anchor, float x, float y, float w, float h) {
  RectTransform* r = Pinned(parent, name, anchor, x, y, w, h);
  Paint(r, kPanel, PanelSprite());
  return r;
}

// A narrow button's label stays on one line and shrinks ("Gauche", "Dessus" in French).
void OneLine(Button* b) {
  // The label is looked up by its child name, "Text"; a button without such a child is left as it
  // is.
  Transform* label = b->transform()->Find("Text");
  Text* text = label ? label->gameObject()->GetComponent<Text>() : nullptr;
  if (!text) return;
  text->horizontalOverflow = HorizontalWrapMode::Overflow;
  text->resizeTextForBestFit = true;
  // Best fit picks a size between 10 and the label's own font size, so a short label keeps its
  // normal look and a long one shrinks.
  text->resizeTextMinSize = 10;
  text->resizeTextMaxSize = text->fontSize;
}

// A button with a mark under its label: the mark is the second image of its hierarchy.
Button* MarkedButton(RectTransform* parent, const std::string& name, const std::string& key, Vector2 anchor, float x,
                     float y, float w, float h) {
  // No click action is given here: the caller stores the returned button in the DecalSystemUI
  // fields.
  Button* b = MakeButton(parent, name, key, anchor, x, y, w, h, kButton, nullptr);
  OneLine(b);
  // The mark is 24 narrower than its button, so a view button 88 wide gets a mark 64 wide. It
  // takes no pointer hits of its own.
  RectTransform* mark = Pinned(b->GetComponent<RectTransform>(), "Mark", {0.5f, 0}, 0, 4, w - 24, 6);
  Paint(mark, kMark, PanelSprite())->raycastTarget = false;
  return b;
}

// A lock button: its own image, its icon, then the mark (the third image).
Button* LockButton(RectTransform* parent, const std::string& name, const std::string& key, float x, float y) {
  Button* b = MakeButton(parent, name, key, {0, 1}, x, y, 124, 52, kButton, nullptr);
  OneLine(b);
  // The icon must be created before the mark: the order of creation gives the order of the images,
  // and swapping the two would make the mark the second image instead of the third.
  RectTransform* icon = Pinned(b->GetComponent<RectTransform>(), "Icon", {0, 0.5f}, 8, 0, 14, 14);
  Paint(icon, kMuted, DiscSprite())->raycastTarget = false;
  RectTransform* mark = Pinned(b->GetComponent<RectTransform>(), "Mark", {0.5f, 0}, 0, 4, 100, 6);
  Paint(mark, kMark, PanelSprite())->raycastTarget = false;
  return b;
}

// A scroll view with its "Viewport" child, which the screen fills with containers.
ScrollRect* ScrollView(RectTransform* parent, const std::string& name, float x, float y, float w, float h, bool vertical) {
  RectTransform* r = Pinned(parent, name, {0, 1}, x, y, w, h);
  RectTransform* viewport = Node(r, "Viewport");
  viewport->Stretch();
  viewport->gameObject()->AddComponent<RectMask2D>();
  Paint(viewport, Color(0, 0, 0, 0.001f));  // catches drags between the items
  auto* scroll = r->gameObject()->AddComponent<ScrollRect>();
  scroll->viewport = viewport;
  // The view scrolls along exactly one axis, chosen by `vertical`.
  scroll->horizontal = !vertical;
  scroll->vertical = vertical;
  return scroll;
}

// A slider over a background with the picker's gradient ends as images.
Slider* GradientSlider(RectTransform* parent, const std::string& name, float y, Image** low, Image** high,
                       std::shared_ptr<Sprite> strip) {
  // Works in two ways. With `low` and `high` given, the back image is the low end of the range,
  // the strip laid over it is the high end, and both are returned for the picker to colour. With
  // both null, as for the hue, the strip itself becomes the back image and the overlay is switched
  // off.
  RectTransform* r = Pinned(parent, name, {0.5f, 1}, 0, y, kSide - 40, 30);
  Image* back = Paint(r, Color::white);
  if (low) *low = back;
  RectTransform* top = Node(r, "High");
  top->Stretch();
  Image* over = Paint(top, Color::white, strip);
  over->raycastTarget = false;
  if (high) *high = over;
  // The comma joins both assignments into the one statement the `if` governs; splitting them needs
  // braces, or the overlay would be hidden for the saturation and value sliders too.
  if (!low && !high) back->sprite = strip, over->gameObject()->SetActive(false);
  auto* slider = r->gameObject()->AddComponent<Slider>();
  // Without a transition the slider does not tint its image when touched, which would falsify the
  // colours of the gradient.
  slider->transition = Selectable::Transition::None;
  RectTransform* handle = Node(r, "Handle");
  // At 40 high the handle stands out 5 above and below the bar, which is 30 high.
  handle->SetSizeDelta({14, 40});
  Paint(handle, Color::white, PanelSprite())->raycastTarget = false;
  slider->handleRect = handle;
  return slider;
}

// Registers factories by name; each call of one builds a fresh object and returns it. The child
// names and the order of the images are part of the template, so code that looks them up depends
// on them.
void RegisterTemplates() {
  Engine& engine = Engine::Current();
  engine.RegisterTemplate("DecalLayerButton", [] {
    RectTransform* r = RectTransform::Create("DecalLayerButton");
    // The width is 0 because the column that holds the buttons sets it (childControlWidth below);
    // the height of 64 enters the container's height.
    r->SetSizeDelta({0, 64});
    Image* face = Paint(r, kButton, PanelSprite());
    r->gameObject()->AddComponent<Button>()->targetGraphic = face;
    RectTransform* thumb = Pinned(r, "Thumbnail", {0, 0.5f}, 8, 0, 52, 52);
    Paint(thumb, Color::white)->raycastTarget = false;
    // The layer being edited: a bar along the button's right edge.
    RectTransform* selected = Pinned(r, "Selected", {1, 0.5f}, -8, 0, 8, 48);
    Paint(selected, kMark, PanelSprite())->raycastTarget = false;
    // Starts hidden, so a new button does not show as the layer being edited.
    selected->gameObject()->SetActive(false);
    return r->gameObject();
  });
  engine.RegisterTemplate("DecalLayersContainer", [] {
    RectTransform* r = RectTransform::Create("DecalLayersContainer");
    // Anchored along the parent's top edge with the pivot at the top: the container takes the
    // parent's width and extends downwards from there.
    r->SetAnchorMin({0, 1});
    r->SetAnchorMax({1, 1});
    r->SetPivot({0.5f, 1});
    // Room for ten layers: a button is 64 high and the spacing is 6, so a row takes 70 and the
    // column is 700 high. Change this together with the button height, the spacing or the number
    // of layers.
    r->SetSizeDelta({0, 10 * 70});
    auto* column = r->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->spacing = 6;
    column->childControlWidth = true;
    return r->gameObject();
  });
  engine.RegisterTemplate("DecalThumbnailsContainer", [] {
    RectTransform* r = RectTransform::Create("DecalThumbnailsContainer");
    r->SetAnchorMin({0, 1});
    r->SetAnchorMax({1, 1});
    r->SetPivot({0.5f, 1});
    // Nine rows of 84, a cell of 78 plus a gap of 6. In the thumbnail view, 284 wide, three
    // columns fit (4 + 3 * 78 + 2 * 6 + 4 = 254) and a fourth would need 338, so this holds 27
    // thumbnails.
    r->SetSizeDelta({0, 9 * 84});
    auto* grid = r->gameObject()->AddComponent<GridLayoutGroup>();
    grid->cellSize = {78, 78};
    grid->spacing = {6, 6};
    grid->padding = {4, 4, 4, 4};
    return r->gameObject();
  });
  engine.RegisterTemplate("DecalThumbnail", [] {
    RectTransform* r = RectTransform::Create("DecalThumbnail");
    r->SetSizeDelta({78, 78});
    Paint(r, kButton, PanelSprite())->raycastTarget = false;
    RectTransform* b = Node(r, "Button");
    // The inset of 6 on each side leaves a picture of 66 by 66 in the cell of 78, with the panel
    // face showing around it as a frame.
    b->Stretch(6, 6, 6, 6);
    Image* image = Paint(b, Color::white);
    b->gameObject()->AddComponent<Button>()->targetGraphic = image;
    return r->gameObject();
  });
}

// The shown car whose index is the owned one, or index 0 when there is no profile store. A car
// without a paint material is passed over, because Open reads the material straight away; null
// means there is nothing to decorate.
MenuCar* PlayersCar() {
  SaveManager* sm = SaveManager::instance;
  const int index = sm ? sm->OwnedCarIndex() : 0;
  for (MenuCar* c : Object::FindObjectsOfType<MenuCar>())
    if (c->index == index && c->carPaintMat) return c;
  return nullptr;
}

// Looked up afresh at each call; null when the scene has no main camera or the camera has no orbit
// component, so callers test it.
CameraRotate* Orbit() {
  GameObject* cam = GameObject::Find("Main Camera");
  return cam ? cam->GetComponent<CameraRotate>() : nullptr;
}

void SetMessage(const std::string& text) {
  if (Text* t = S().message) t->text = text;
}

// Without a localization manager the key itself is shown.
std::string Localized(const std::string& key) {
  LocalizationManager* loc = LocalizationManager::Instance();
  return loc ? loc->GetText(key) : key;
}

// Text and message are cleared on showing and on hiding alike, so neither an old code nor an old
// refusal is there the next time. The panel is made active before the field is given the focus.
void ShowImport(bool show) {
  State& s = S();
  if (GameObject* panel = s.importPanel) panel->SetActive(show);
  if (Text* t = s.importMessage) t->text = "";
  if (InputField* f = s.codeField) {
    f->SetText("");
    if (show) f->ActivateInputField();
  }
  if (show) SetMessage("");
}

// The code the player pasted or typed: the editor's design becomes it, or the panel says what is
// wrong with it and nothing changes.
void ImportTyped(const std::string& code) {
  State& s = S();
  DecalsController* dc = s.dc;
  if (!dc) return;
  std::string error, key;
  // Two results of a refusal: `error` is the detail for the log, `key` names the localized text
  // for the player. The panel stays open with the typed code in it, so it can be corrected.
  if (!dc->ImportShareCode(code, &error, &key)) {
    Log::Info("The design code was refused: " + error);
    if (Text* t = s.importMessage) t->text = Localized(key);
    GameEvent("decalImportRefused").Add("key", key).Emit();
    if (SoundManager* sound = SoundManager::instance) sound->PlayButtonSound();
    return;
  }
  if (DecalSystemUI* ui = s.ui) {
    // The view of the area the design left current: its list, counter and camera pose.
    const int area = dc->GetAreaIndex(dc->GetCurrentArea());
    // Area numbers run opposite to kViews: area 0 is the right side and 1 the top, while kViews
    // starts with the left. Passing an area number as a view index would swap the two sides.
    if (area == 0) ui->RightView();
    else if (area == 1) ui->TopView();
    else ui->LeftView();
    // Nothing is written to disk here. This flag makes Close save the imported design; without it
    // Close would put the earlier texture back.
    ui->designChanged = true;
  }
  ShowImport(false);
  SetMessage(Localized("designimported"));
  GameEvent("decalImported").Add("layers", dc->CurrentDesign().LayerCount()).Emit();
}

}  // namespace

void Build(RectTransform* root, RectTransform* customize, const Catalogue& catalogue) {
  State& s = S();
  // Drops what an earlier Build left, so no reference to a former scene's objects remains in use.
  s = State{};
  s.customize = customize;
  RegisterTemplates();

  // The showroom camera leaves the decal quads to the decal camera.
  if (GameObject* cam = GameObject::Find("Main Camera"))
    if (auto* c = cam->GetComponent<Camera>()) c->cullingMask &= ~(1 << kDecalRenderLayer);

  GameObject* controller = GameObject::Create("DecalsController");
  // Added before the areas are loaded, because LoadAreas fills the touch component's drag turns
  // along with the controller's UV areas.
  auto* touch = controller->AddComponent<DecalTouch>();
  auto* dc = controller->AddComponent<DecalsController>();
  dc->categoryData = catalogue.categoryData;
  DecalsController::LoadAreas(dc->uvAreas, &touch->viewDragTurns);
  s.dc = dc;

  RectTransform* editor = Node(root, "DecalEditor");
  editor->Stretch();
  s.editor = editor->gameObject();
  // The screen's component lives beside the controller, so it starts with the scene even though
  // its panels stay hidden until the editor opens.
  auto* ui = controller->AddComponent<DecalSystemUI>();
  dc->decalSystemUI = ui;
  s.ui = ui;

  // ---- the main selection panel: views, layer list, counter, add, share, import, back ----------
  RectTransform* main = Panel(editor, "DecalMain", {0, 1}, 16, -96, kSide, 540);
  ui->mainSelectUI = main->gameObject();
  WriteKey(Pinned(main, "Title", {0.5f, 1}, 0, -8, kSide - 20, 40), "decals", 28, kAccent, TextAnchor::MiddleCenter, true);
  // The three view buttons fill the panel's 300: 10 + 88 + 8 = 106 for the second, 202 for the
  // third, which ends at 290 and leaves 10 as on the left.
  ui->leftViewButton = MarkedButton(main, "LeftView", "viewleft", {0, 1}, 10, -54, 88, 52);
  ui->topViewButton = MarkedButton(main, "TopView", "viewtop", {0, 1}, 106, -54, 88, 52);
  ui->rightViewButton = MarkedButton(main, "RightView", "viewright", {0, 1}, 202, -54, 88, 52);
  ui->layersScrollRect = ScrollView(main, "LayerList", 10, -116, kSide - 20, 300, true);
  ui->layerCountText = Write(Pinned(main, "LayerCount", {0, 0}, 16, 76, 100, 40), "0/10", 26, kText,
                             TextAnchor::MiddleLeft, true);
  // The handlers that capture `ui` hold a plain pointer, so the component must live as long as
  // these buttons. The label key is empty because the plus sign is written as a text of its own.
  ui->addLayerButton = MakeButton(main, "AddLayer", "", {1, 0}, -10, 72, 120, 48, kGood, [ui] { ui->AddButtonOnClick(); });
  Write(Pinned(ui->addLayerButton->GetComponent<RectTransform>(), "Plus", {0.5f, 0.5f}, 0, 0, 60, 44), "+", 36, kText,
        TextAnchor::MiddleCenter, true)->raycastTarget = false;
  MakeButton(main, "Share", "share", {0, 0}, 10, 12, 135, 52, kButton, [] { Share(); });
  MakeButton(main, "Import", "import", {1, 0}, -10, 12, 135, 52, kButton, [] { ShowImport(true); });
  s.message = Write(Pinned(editor, "DecalMessage", {0.5f, 1}, 0, -100, 600, 40), "", 22, kText, TextAnchor::MiddleCenter);

  // ---- the import panel: a field to paste or type a design code into -----------------------------
  RectTransform* import = Panel(editor, "DecalImport", {0.5f, 0.5f}, 0, 0, 620, 300);
  s.importPanel = import->gameObject();
  WriteKey(Pinned(import, "Title", {0.5f, 1}, 0, -10, 600, 40), "import", 28, kAccent, TextAnchor::MiddleCenter, true);
  RectTransform* fieldRect = Pinned(import, "CodeField", {0.5f, 1}, 0, -60, 580, 64);
  Image* fieldFace = Paint(fieldRect, kButton, PanelSprite());
  auto* field = fieldRect->gameObject()->AddComponent<InputField>();
  field->targetGraphic = fieldFace;
  field->characterLimit = 8192;
  field->visibleCharacters = 36;
  field->textComponent = Write(Pinned(fieldRect, "Text", {0.5f, 0.5f}, 0, 0, 556, 56), "", 22, kText,
                               TextAnchor::MiddleLeft);
  field->placeholder =
      WriteKey(Pinned(fieldRect, "Placeholder", {0.5f, 0.5f}, 0, 0, 556, 56), "designcodehint", 22, kMuted, TextAnchor::MiddleLeft);
  // Submitting the field and pressing OK both lead to ImportTyped, so a code is treated alike
  // either way.
  field->onSubmit.AddListener([](const std::string& code) { ImportTyped(code); });
  s.codeField = field;
  s.importMessage = Write(Pinned(import, "Message", {0.5f, 1}, 0, -134, 580, 60), "", 20, kText, TextAnchor::MiddleCenter);
  MakeButton(import, "Paste", "paste", {0, 0}, 16, 16, 180, 56, kButton, [] {
    // Pasting just fills the field, replacing what was typed; the design changes when the player
    // confirms.
    if (InputField* f = S().codeField) f->SetText(Input::GetClipboardText());
  });
  MakeButton(import, "Back", "back", {0.5f, 0}, 0, 16, 180, 56, kButton, [] { ShowImport(false); });
  MakeButton(import, "OK", "ok", {1, 0}, -16, 16, 180, 56, kGood, [] {
    if (InputField* f = S().codeField) ImportTyped(f->text());
  });
  import->gameObject()->SetActive(false);

  RectTransform* bar = Pinned(editor, "DecalBar", {0, 0}, 16, 14, 160, 72);
  MakeButton(bar, "Back", "back", {0, 0}, 0, 0, 160, 72, kButton, [] { Close(); });

  // ---- the category panel: a button per category and the thumbnail grid -------------------------
  RectTransform* categories = Panel(editor, "DecalCategories", {1, 1}, -16, -96, kSide + 120, 600);
  ui->categoryUI = categories->gameObject();
  RectTransform* list = Pinned(categories, "CategoryButtons", {0, 1}, 10, -10, 110, 580);
  ui->categoryContent = list->gameObject();
  for (std::size_t k = 0; k < catalogue.categoryData.categories.size(); ++k) {
    const DecalCategory& c = catalogue.categoryData.categories[k];
    // Buttons step down by 62, 56 high with a gap of 6: k = 2 sits at -130. The ninth ends at 558
    // within the list's 580. The float factor matters: `k` is unsigned, and an integer product
    // would wrap instead of going negative.
    Button* b = MakeButton(list, c.name, "", {0, 1}, 0, -6 - 62.f * k, 110, 56, kButton,
                           [ui, name = c.name] { ui->SetCategoryOnClick(name); });
    Write(Pinned(b->GetComponent<RectTransform>(), "Name", {0.5f, 0.5f}, 0, 0, 104, 50), c.name, 18, kText,
          TextAnchor::MiddleCenter, true)->raycastTarget = false;
  }
  // Starts 8 after the category buttons (10 + 110 + 8 = 128) and is 284 wide, which ends it at 412
  // in a panel of 420.
  ui->thumbnailsScrollRect = ScrollView(categories, "Thumbnails", 128, -10, kSide - 16, 520, true);
  MakeButton(categories, "Close", "back", {1, 0}, -10, 10, 140, 52, kButton, [ui] { ui->CloseCategory(); });
  categories->gameObject()->SetActive(false);

  // ---- the layer edit panel: colour, flip, locks, delete, back, OK with the price ---------------
  RectTransform* edit = Panel(editor, "DecalEdit", {1, 1}, -16, -96, kSide, 540);
  ui->layerEditUI = edit->gameObject();
  RectTransform* pickerRoot = Pinned(edit, "ColorPicker", {0.5f, 1}, 0, -10, kSide - 20, 190);
  auto* picker = pickerRoot->gameObject()->AddComponent<ColorPicker>();
  Image *s1 = nullptr, *s2 = nullptr, *v1 = nullptr, *v2 = nullptr;
  picker->sliderH = GradientSlider(pickerRoot, "Hue", -16, nullptr, nullptr, ColorPicker::HueSprite());
  picker->sliderS = GradientSlider(pickerRoot, "Saturation", -76, &s1, &s2, ColorPicker::RampSprite());
  picker->sliderV = GradientSlider(pickerRoot, "Value", -136, &v1, &v2, ColorPicker::RampSprite());
  // The low end of the value slider is black whatever the hue and saturation, so it can be set
  // once here.
  v1->color = Color::black;
  picker->backgroundS1 = s1;
  picker->backgroundS2 = s2;
  picker->backgroundV1 = v1;
  picker->backgroundV2 = v2;
  ui->colorPicker = picker;

  RectTransform* flip = Pinned(edit, "Flip", {0, 1}, 16, -214, 130, 52);
  Image* flipFace = Paint(flip, kButton, PanelSprite());
  auto* toggle = flip->gameObject()->AddComponent<Toggle>();
  toggle->targetGraphic = flipFace;
  RectTransform* tick = Pinned(flip, "Tick", {0, 0.5f}, 10, 0, 26, 26);
  toggle->graphic = Paint(tick, kAccent, DiscSprite());
  // Sets the starting state without calling the toggle's listeners.
  toggle->SetIsOnWithoutNotify(false);
  WriteKey(Pinned(flip, "Text", {1, 0.5f}, -8, 0, 84, 44), "flip", 20, kText, TextAnchor::MiddleCenter, true);
  ui->flipHToggle = toggle;
  ui->lockXButton = LockButton(edit, "LockX", "width", 16, -280);
  ui->lockYButton = LockButton(edit, "LockY", "height", 160, -280);
  ui->editDeleteButton = MakeButton(edit, "Delete", "delete", {0, 0}, 16, 80, 130, 56, kBad, nullptr);
  MakeButton(edit, "Back", "back", {1, 0}, -16, 80, 130, 56, kButton, [ui] { ui->BackDecalEdit(); });
  Button* ok = MakeButton(edit, "OK", "ok", {0.5f, 0}, 0, 12, kSide - 32, 60, kGood, nullptr);
  // The label keeps clear of the price on the right: the price takes 130 plus a margin of 14,
  // which is 144 of the 150 left free.
  if (Transform* label = ok->transform()->Find("Text")) label->gameObject()->GetComponent<RectTransform>()->Stretch(14, 0, 150, 0);
  ui->okPrice = Write(Pinned(ok->GetComponent<RectTransform>(), "Price", {1, 0.5f}, -14, 0, 130, 44), "", 24, kText,
                      TextAnchor::MiddleRight, true);
  ui->editOkButton = ok;
  edit->gameObject()->SetActive(false);

  // The showroom camera turns to the side being decorated.
  ui->onViewChanged = [](int view) {
    // `view` indexes kViews unchecked, so it must be 0 (left), 1 (top) or 2 (right).
    if (CameraRotate* orbit = Orbit()) orbit->SetDecalPosition(kViews[view], false);
  };
  editor->gameObject()->SetActive(false);

  // The customisation bar's button.
  if (customize) MakeButton(customize, "Decals", "decals", {1, 0}, -20, 110, 186, 72, kAccent, [] { Open(); });
}

// Every condition is tested before anything changes, so a false leaves the menu as it was, with
// the customisation bar still showing.
bool Open() {
  State& s = S();
  DecalsController* dc = s.dc;
  DecalSystemUI* ui = s.ui;
  GameObject* editor = s.editor;
  if (!dc || !ui || !editor) return false;
  MenuCar* car = PlayersCar();
  if (!car) return false;
  s.car = car;
  // Taken before the controller gets the material, so that it is the texture from before editing;
  // Close hands it back if nothing was changed.
  s.before = car->carPaintMat->GetTexture("_DecalTex");
  if (RectTransform* bar = s.customize) bar->gameObject()->SetActive(false);
  editor->SetActive(true);
  ShowImport(false);
  SetMessage("");
  // The car is set before a view is chosen, so the first view is shown for this car's design.
  dc->SetCarForDecal(car->carPaintMat, car->index);
  ui->LeftView();
  if (SoundManager* sound = SoundManager::instance) sound->PlayButtonSound();
  GameEvent("decalEditor").Add("open", true).Add("car", car->index).Emit();
  return true;
}

void Close() {
  State& s = S();
  DecalsController* dc = s.dc;
  DecalSystemUI* ui = s.ui;
  MenuCar* car = s.car;
  if (!dc || !ui) return;
  // A decal placed but neither confirmed nor paid for is taken back, not saved.
  if (ui->IsPriced()) ui->BackDecalEdit();
  // With no car left, or with nothing changed, the other branch runs: no file is written and the
  // controller gets the former texture back.
  if (car && ui->designChanged) {
    dc->SaveConfiguration(car->index, car->carPaintMat);
    // The design replaces a wrap: a car shows one or the other.
    if (dc->HasDecalData(car->index))
      if (SaveManager* sm = SaveManager::instance) {
        // Runs after the save, and just when the car then has decal data: a design that leaves
        // none keeps the car's wrap. The index is checked against the slots because it comes from
        // the scene's car and not from the profile.
        auto& slots = sm->carDatas.carDataSlots;
        if (car->index >= 0 && car->index < static_cast<int>(slots.size())) {
          slots[car->index].wrapIndex = 0;
          sm->SaveCars();
        }
      }
    GameEvent("decalSave").Add("car", car->index).Add("layers", dc->CurrentDesign().LayerCount()).Emit();
  } else {
    dc->ReleaseCar(s.before);
  }
  // Cleared so that opening and leaving again without a change does not save a second time.
  ui->designChanged = false;
  if (GameObject* editor = s.editor) editor->SetActive(false);
  if (RectTransform* bar = s.customize) bar->gameObject()->SetActive(true);
  if (CameraRotate* orbit = Orbit()) orbit->EnableRotation();
  if (SoundManager* sound = SoundManager::instance) sound->PlayButtonSound();
}

void Share() {
  State& s = S();
  DecalsController* dc = s.dc;
  if (!dc) return;
  SaveManager* sm = SaveManager::instance;
  // The car last opened in the editor comes first, then the owned one, then index 0 when there is
  // no profile store.
  const int car = s.car ? s.car->index : sm ? sm->OwnedCarIndex() : 0;
  const std::string code = dc->GetShareCode(car);
  // An empty code means there is no design to share; the player is told so, and neither the
  // clipboard nor the event is touched.
  if (code.empty()) {
    SetMessage(Localized("sharenone"));
    return;
  }
  const bool copied = Input::SetClipboardText(code);
  // Without a clipboard the code itself is shown, for the player to copy by hand.
  SetMessage(copied ? Localized("sharecopied") : code);
  // Sent even when copying failed; `clipboard` tells the two cases apart.
  GameEvent("decalShareCode").Add("car", car).Add("code", code).Add("clipboard", copied).Emit();
}

namespace {
// Waits for the imported layers' images, then writes the design files.
class DesignImport : public Component {
 public:
  int car = 0;
  // A limit on the wait, counted in frames: about ten seconds at 60 frames a second.
  int framesLeft = 600;

 protected:
  void Update() override {
    DecalsController* dc = S().dc;
    if (!dc) return;
    // The counter drops just in frames where images are still missing. From 600, the first 599
    // such updates return; the next reaches 0 and goes on to save although some images have not
    // come, so the import cannot wait for ever.
    if (!dc->ImagesLoaded() && --framesLeft > 0) return;
    // Stays null when the car is not on show; the design is saved all the same.
    std::shared_ptr<Material> paint;
    for (MenuCar* c : Object::FindObjectsOfType<MenuCar>())
      if (c->index == car) paint = c->carPaintMat;
    dc->SaveConfiguration(car, paint);
    GameEvent("designImported").Add("car", car).Add("layers", dc->CurrentDesign().LayerCount()).Emit();
    Log::Info("The design code was saved as car " + std::to_string(car) + "'s design.");
    // Removes this component and not the controller it sits on. Without it the design would be
    // saved again on every later frame.
    Object::Destroy(this);
  }
};
}  // namespace

// True means the code was accepted and the save is pending, not that the files exist: the
// `designImported` event marks that point. `error` may be null.
bool ImportDesign(const std::string& code, int car, std::string* error) {
  DecalsController* dc = S().dc;
  if (!dc) {
    if (error) *error = "The decal editor is not in this scene.";
    return false;
  }
  // Init comes first, so that the import does not depend on the controller's own start having run.
  dc->Init();
  if (!dc->ImportShareCode(code, error)) return false;
  dc->StopFingerInput();
  // The car number is set in the same statement that adds the component, before its first Update
  // can read it.
  dc->gameObject()->AddComponent<DesignImport>()->car = car;
  return true;
}

}  // namespace DecalEditorScreen
