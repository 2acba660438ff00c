/*
 * Builds the whole menu in code: the save store, the 3D showroom with its garage, and one canvas
 * that carries the bars, arrows, pop-ups and the loading screen. Elements that other classes move,
 * show or fill are stored in fields of UIManager, while buttons call MainMenu, Garage or Settings
 * through lambdas that capture plain pointers, so those objects have to live as long as the
 * buttons. Order matters twice. The store comes before the showroom that reads the profile, and
 * children of the canvas are drawn in the order they are created, so the dimmer, the pop-ups and
 * finally the loading screen come last.
 */
#include "scenes/menu_scene.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "garage/camera_rotate.h"
#include "garage/garage.h"
#include "garage/lock_state.h"
#include "menu/main_menu.h"
#include "menu/save_warning.h"
#include "menu/settings.h"
#include "menu/sound_manager.h"
#include "menu/task_check_lang.h"
#include "menu/task_info_pop.h"
#include "menu/task_listing.h"
#include "menu/task_manager.h"
#include "menu/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"
#include "profile/save_manager.h"
#include "scenes/decal_editor_screen.h"
#include "scenes/player_cars.h"
#include "menu/widgets.h"

namespace MenuScene {
namespace {
using namespace widgets;

// Alpha is 0, so the screen is not darkened as built; a visible dimming needs code that raises the
// alpha later.
const Color kDimmer = Color32{6, 10, 20, 0};
// White at 36 of 255, about 14 percent, so the empty part of a bar is a faint light strip on
// whatever lies behind it.
const Color kTrack = Color32{255, 255, 255, 36};
const Color kRow = Color32{36, 48, 78, 255};
// The height sizes the row template and the gap spaces the column, so rows repeat every 68 units.
// Four rows take 4 * 62 + 3 * 6 = 266, which fits the 280 the scroll content starts with.
constexpr float kRowHeight = 62, kRowGap = 6;

// Takes the bare name: "coin" becomes ui/menu/coin.png. The garage pictures lie in another folder
// and are given by full path.
std::string Art(const std::string& name) { return "ui/menu/" + name + ".png"; }

// A panel hidden at its rest position, off screen and inactive until an action moves it in.
RectTransform* Hidden(RectTransform* r) {
  // Changes the active flag and nothing else; the caller has already placed the rectangle. The
  // argument is returned so that a creation can be wrapped and stored in a UIManager field in one
  // expression.
  r->gameObject()->SetActive(false);
  return r;
}

// A bottom bar over the full width, shown at Y 0 and hidden at Y -100.
RectTransform* BottomBar(RectTransform* root, const std::string& name, bool shown) {
  RectTransform* bar = Node(root, name);
  // The anchors span the bottom edge, so a width delta of 0 means as wide as the parent and 100 is
  // the real height. With the pivot on the bottom, Y 0 stands the bar on the edge and Y -100 puts
  // its top exactly at the edge, just out of view. A new height needs a new hidden Y as well.
  bar->SetAnchorMin({0, 0});
  bar->SetAnchorMax({1, 0});
  bar->SetPivot({0.5f, 0});
  bar->SetSizeDelta({0, 100});
  bar->SetAnchoredPosition({0, shown ? 0.f : -100.f, 0});
  if (!shown) Hidden(bar);
  return bar;
}

// A centred pop-up, hidden at Y 500, with its title.
RectTransform* PopUp(RectTransform* root, const std::string& name, const std::string& titleKey, float w, float h) {
  RectTransform* pop = Pinned(root, name, {0.5f, 0.5f}, 0, 500, w, h);
  Paint(pop, kPanel, PanelSprite());
  RectTransform* title = Pinned(pop, "Title", {0.5f, 1}, 0, -18, w - 120, 52);
  WriteKey(title, titleKey, 34, kAccent, TextAnchor::MiddleCenter, true);
  return Hidden(pop);
}

// The action is passed in because closing differs: the settings also hand the main screen back,
// while info and tasks need a single MainMenu call.
Button* CloseButton(RectTransform* pop, std::function<void()> onClick) {
  return MakeIconButton(pop, "Close", Art("close"), "", {1, 1}, -14, -14, 56, 56, kButton, std::move(onClick));
}

// A number never loses digits: one line that shrinks to fit its box (down to half its size).
Text* FitNumber(Text* t) {
  // Overflow stops the text from wrapping, so a long number shrinks instead of breaking onto a
  // second line.
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  t->resizeTextForBestFit = true;
  // The size already set becomes the upper limit, so a short number keeps its designed look. Call
  // this after Write, which sets that size.
  t->resizeTextMaxSize = t->fontSize;
  // Half the font size, but at least 10: 34 gives 17, 22 gives 11, and 18 would give 10 rather
  // than 9. A font below 10 would put the minimum above the maximum.
  t->resizeTextMinSize = std::max(10, t->fontSize / 2);
  return t;
}

// Takes a text key such as "tasks", not the words themselves; figures like prices go through Write
// instead. The Text is returned so that the caller can still adjust its fitting.
Text* Label(RectTransform* parent, const std::string& name, const std::string& key, Vector2 anchor, float x, float y,
            float w, float h, int size, Color color, TextAnchor align) {
  return WriteKey(Pinned(parent, name, anchor, x, y, w, h), key, size, color, align, true);
}

// The task pop-up's row: background, description, reward with a coin, done tick.
GameObject* BuildTaskRow() {
  RectTransform* r = RectTransform::Create("TaskListing");
  // The width stays 0 because the column in the task pop-up controls the width of its children;
  // the height is the part that counts.
  r->SetSizeDelta({0, kRowHeight});
  // The row component receives references to the parts it has to fill, since the template leaves
  // both texts empty and the tick switched off.
  auto* row = r->gameObject()->AddComponent<TaskListing>();
  row->backgroundImg = Paint(r, kRow, PanelSprite());
  row->button = r->gameObject()->AddComponent<Button>();
  row->button->targetGraphic = row->backgroundImg.get();
  RectTransform* desc = Node(r, "Desc");
  // The right inset of 200 keeps the description off the reward, whose box reaches 62 + 140 = 202
  // from the right edge. Widen the two together.
  desc->Stretch(22, 0, 200, 0);
  row->desc = Write(desc, "", 24, kText, TextAnchor::MiddleLeft, true);
  RectTransform* reward = Pinned(r, "Reward", {1, 0.5f}, -62, 0, 140, 40);
  row->rewardText = FitNumber(Write(reward, "", 24, kAccent, TextAnchor::MiddleRight, true));
  Picture(Pinned(r, "Coin", {1, 0.5f}, -16, 0, 36, 36), Art("coin"));
  // The tick stands at the coin's place, -16 from the right. It is larger (46 against 36) and
  // created later, so it covers the coin when it is switched on.
  RectTransform* tick = Pinned(r, "Tick", {1, 0.5f}, -16, 0, 46, 46);
  Picture(tick, Art("tick"));
  row->tick = tick->gameObject();
  tick->gameObject()->SetActive(false);
  return r->gameObject();
}

// The showroom: camera, light, floor and turntable, and the garage with its car stand, which
// loads the cars on show.
Garage* BuildShowroom(const Catalogue& catalogue) {
  // Build finds this object again by the name "Main Camera" to reach its orbit. Under another name
  // the orbit would be null and the part buttons would no longer move the camera.
  auto* camera = GameObject::Create("Main Camera");
  camera->tag = "MainCamera";
  auto* cam = camera->AddComponent<Camera>();
  cam->backgroundColor = Color32{24, 34, 56, 255};
  cam->fieldOfView = 40;
  camera->transform()->SetPosition({0, 2.6f, -8.2f});
  camera->transform()->LookAt(Vector3{0, 0.55f, 0});
  // The orbit starts from the three-quarter view (yaw 45, pitch 5) round the car's middle.
  auto* orbit = camera->AddComponent<CameraRotate>();
  GameObject* target = GameObject::Create("Cam Target");
  target->transform()->SetPosition({0, 0.75f, 0});
  orbit->targetObject = target;
  orbit->averageDistance = 8.5f;
  orbit->minDistance = 6.f;
  orbit->maxDistance = 14.f;
  orbit->yMaxLimit = 50;

  auto* sun = GameObject::Create("Sun");
  sun->AddComponent<Light>()->shadows = LightShadows::Soft;
  sun->transform()->SetEulerAngles({52, -30, 0});

  auto* floor = GameObject::Create("Showroom Floor");
  floor->AddComponent<MeshFilter>()->mesh = Mesh::Plane();
  floor->AddComponent<MeshRenderer>()->material()->SetColor("_Color", Color32{40, 48, 64, 255});
  floor->transform()->SetLocalScale({6, 1, 6});

  auto* turntable = GameObject::Create("Turntable");
  turntable->AddComponent<MeshFilter>()->mesh = Mesh::Cylinder();
  turntable->AddComponent<MeshRenderer>()->material()->SetColor("_Color", Color32{92, 100, 118, 255});
  turntable->transform()->SetPosition({0, 0.04f, 0});
  turntable->transform()->SetLocalScale({6.2f, 0.04f, 6.2f});
  // The same mesh, a little wider (6.5 against 6.2) and set lower, so what shows of it is a ring
  // round the edge of the turntable.
  auto* rim = GameObject::Create("Turntable Rim");
  rim->AddComponent<MeshFilter>()->mesh = Mesh::Cylinder();
  rim->AddComponent<MeshRenderer>()->material()->SetColor("_Color", Color32{255, 196, 0, 255});
  rim->transform()->SetPosition({0, 0.02f, 0});
  rim->transform()->SetLocalScale({6.5f, 0.03f, 6.5f});

  // Registers the cars before the Garage component is created; the garage gets the matching
  // address at the end of this function.
  PlayerCarTemplates::RegisterShowroom();
  // The stand turns the cars' right flank and nose towards the starting view.
  GameObject* stand = GameObject::Create("CarStand");
  stand->transform()->SetPositionAndRotation({0, 0.05f, 0}, Quaternion::Euler(0, 200, 0));
  GameObject* parking = GameObject::Create("Rims");
  auto* garage = GameObject::Create("Garage")->AddComponent<Garage>();
  // These fields can be filled after AddComponent because Awake waits until the scene is built.
  // Anything the garage needs at its start must therefore be set before Build returns.
  garage->carTransform = stand;
  // The position in this list is the index in rimTransforms: 0 is FR, 1 FL, 2 RR and 3 RL.
  // Reordering the names changes which holder sits in which slot.
  const char* holders[] = {"FR", "FL", "RR", "RL"};
  for (int k = 0; k < 4; ++k) garage->rimTransforms[k] = GameObject::Create(holders[k], parking->transform());
  garage->rimData = catalogue.rimData;
  garage->carColorData = catalogue.carColorData;
  garage->windowColorData = catalogue.windowColorData;
  garage->wrapData = catalogue.wrapData;
  garage->priceData = catalogue.priceData;
  garage->carAddress = PlayerCarTemplates::kShowroomAddress;
  return garage;
}

// One part choice button, named by its part index (the lock icon reads the name), with its
// picture and the lock icon that shows while the player's car does not own the part.
void PartButton(RectTransform* bar, CarParts part, int i, float x, std::function<void()> onClick,
                const std::string& picture, const Color* swatch) {
  RectTransform* r = Pinned(bar, std::to_string(i), {0, 0}, x, 12, 96, 76);
  Image* face = Paint(r, kButton, PanelSprite());
  auto* button = r->gameObject()->AddComponent<Button>();
  button->targetGraphic = face;
  button->onClick.AddListener(std::move(onClick));
  // A swatch is drawn smaller than a picture: 60 x 52 in the 96 x 76 button leaves 18 and 12 units
  // of the button's face on each side, so the colour reads as a sample. A null swatch selects the
  // picture, and the picture path is ignored when a swatch is given.
  RectTransform* inner = Pinned(r, "Picture", {0.5f, 0.5f}, 0, 0, swatch ? 60 : 88, swatch ? 52 : 64);
  Image* img = swatch ? Paint(inner, *swatch, PanelSprite()) : Picture(inner, picture);
  // The picture, like the lock below, is left out of hit tests, so the touch lands on the button's
  // own face.
  img->raycastTarget = false;
  RectTransform* lock = Pinned(r, "Lock", {1, 1}, -4, -4, 30, 30);
  Image* lockImage = Picture(lock, "ui/garage/lock.png");
  lockImage->raycastTarget = false;
  // Only the kind of part is stored here; the index comes from the button's name, so both are
  // needed to identify the part.
  lock->gameObject()->AddComponent<LockState>()->thisPart = part;
}
}  // namespace

void Build(const Catalogue& catalogue) {
  // The profile store first: every other part of the menu reads it. On the first start it reads
  // the files now, so the showroom below shows the player's own car from the first frame (its
  // Awake waits for the end of the scene's build); later loads keep the live store.
  auto* store = GameObject::Create("SaveManager");
  SaveManager* fresh = store->AddComponent<SaveManager>();
  // Set before Load can run below, so the store has its car data when the files are read.
  fresh->carDatas = catalogue.carDatas;
  SaveManager* sm = SaveManager::instance;
  // A null instance means that no store is live yet, so the new one loads at once and serves the
  // rest of the build. When a store is already live, Load is not called here, and the profile in
  // memory is not replaced by what the files hold.
  if (!sm) {
    fresh->Load();
    sm = fresh;
  }

  // The name must equal the one given to tasks->taskListing below, because the rows are made from
  // the template by that string.
  Engine::Current().RegisterTemplate("TaskListing", BuildTaskRow);
  Garage* garage = BuildShowroom(catalogue);
  (void)sm;
  GameObject::Create("EventSystem")->AddComponent<EventSystem>();

  auto* sound = GameObject::Create("SoundManager");
  auto* source = sound->AddComponent<AudioSource>();
  // Keeps the source from starting by itself when the scene wakes.
  source->playOnAwake = false;
  auto* sounds = sound->AddComponent<SoundManager>();
  sounds->soundButton = AudioClip::Load("sounds/click.wav");
  sounds->soundPurchase = AudioClip::Load("sounds/purchase.wav");

  RectTransform* root = MakeCanvas("Menu Canvas")->rectTransform();
  // UIManager serves as the shared table of references. An element that another class has to reach
  // must be stored in one of its fields below; a local pointer is lost when Build returns.
  auto* ui = root->gameObject()->AddComponent<UIManager>();
  auto* menu = GameObject::Create("MainMenu")->AddComponent<MainMenu>();
  auto* settings = GameObject::Create("Settings")->AddComponent<Settings>();
  auto* tasks = GameObject::Create("TaskManager")->AddComponent<TaskManager>();
  tasks->taskData = catalogue.taskData;
  tasks->taskListing = "TaskListing";
  // Turns a MainMenu method into a callback without arguments, as in act(&MainMenu::Play). Both
  // the menu pointer and the method are captured by value, so the callback still works after Build
  // has returned.
  auto act = [menu](void (MainMenu::*fn)()) { return [menu, fn] { (menu->*fn)(); }; };

  // ---- counters ------------------------------------------------------------------------------
  // Level 99,999 and 2,147,483,647 money fit in every culture, down to a 4:3 screen.
  RectTransform* level = Pinned(root, "Level", {0, 1}, 20, -16, 260, 64);
  Paint(level, kPanel, PanelSprite());
  Label(level, "Label", "level", {0, 0.5f}, 18, 0, 100, 50, 24, kMuted, TextAnchor::MiddleLeft);
  ui->levelNumText = FitNumber(Write(Pinned(level, "Number", {1, 0.5f}, -18, 0, 130, 50), "1", 34, kAccent,
                                     TextAnchor::MiddleRight, true));

  RectTransform* money = Pinned(root, "Money", {1, 1}, -20, -16, 300, 64);
  Paint(money, kPanel, PanelSprite());
  Picture(Pinned(money, "Coin", {0, 0.5f}, 12, 0, 44, 44), Art("coin"));
  ui->moneyText = FitNumber(Write(Pinned(money, "Amount", {1, 0.5f}, -18, 0, 220, 50), "0", 32, Color::white,
                                  TextAnchor::MiddleRight, true));

  // Two objects take part, so act does not fit here: SetListeners runs first, then the menu opens
  // the panel. The position follows from the money panel, which ends 20 + 300 = 320 from the right
  // edge, so -336 leaves a gap of 16.
  MakeIconButton(root, "Settings", Art("gear"), "", {1, 1}, -336, -16, 64, 64, kButton, [menu, settings] {
    settings->SetListeners();
    menu->OpenSettings();
  });
  // The gear ends at 336 + 64 = 400 from the right edge, so -412 leaves a gap of 12.
  MakeIconButton(root, "Info", Art("info"), "", {1, 1}, -412, -16, 64, 64, kButton, act(&MainMenu::Info));

  // Below the counters and the task announcement.
  SaveWarning::Build(root, -204);

  // ---- the main screen's bottom bar and the task button ---------------------------------------
  // Centred on the screen; the task arrow points at the garage and at Play.
  RectTransform* mainButtons = BottomBar(root, "MainButtons", true);
  // The one bar built active, as the menu opens on the main screen; the others start below the
  // edge.
  ui->mainButtons = mainButtons;
  MakeIconButton(mainButtons, "Customize", Art("paint"), "customize", {0.5f, 0}, -150, 10, 140, 84, kButton,
                 act(&MainMenu::Customize));
  ui->garageButton = MakeIconButton(mainButtons, "Garage", Art("garage"), "garage", {0.5f, 0}, 0, 10, 140, 84,
                                    kButton, act(&MainMenu::BuyCars))
                         ->GetComponent<RectTransform>();
  ui->playButton = MakeIconButton(mainButtons, "Play", Art("play"), "play", {0.5f, 0}, 150, 10, 140, 84, kAccent,
                                  act(&MainMenu::Play))
                       ->GetComponent<RectTransform>();

  ui->taskButton = MakeIconButton(root, "Tasks", Art("tasks"), "tasks", {0, 0.5f}, 20, 40, 96, 96, kButton,
                                  act(&MainMenu::OpenTasks))
                       ->gameObject()
                       ->GetComponent<RectTransform>();

  // ---- garage: car arrows and the car shop's bar ---------------------------------------------
  ui->previousCar = Hidden(MakeIconButton(root, "PreviousCar", Art("prev"), "", {0, 0.5f}, -150, 0, 84, 120, kButton,
                                          [garage] { garage->PreviousCar(); })->GetComponent<RectTransform>());
  // Both arrows rest 150 beyond their side of the screen. At a width of 84 the nearer side is
  // still 66 out of view, and the sign of x is mirrored because each is pinned to its own edge.
  ui->nextCar = Hidden(MakeIconButton(root, "NextCar", Art("next"), "", {1, 0.5f}, 150, 0, 84, 120, kButton,
                                      [garage] { garage->NextCar(); })->GetComponent<RectTransform>());
  // MainMenu reaches the garage through these two hooks, so it needs no pointer to it.
  menu->showPlayerCar = [garage] { garage->UpdateCurrentCarAtMenu(); };
  menu->restoreCarParts = [garage] { garage->SetCurrentCarOnly(); };
  // The camera shows the part being chosen: rims from the side, the rest from three quarters.
  GameObject* cameraObject = GameObject::Find("Main Camera");
  // May be null when there is no camera or no orbit on it. The lambdas below check for that, so
  // the buttons still open and close their bars.
  CameraRotate* orbit = cameraObject ? cameraObject->GetComponent<CameraRotate>() : nullptr;
  // Makes a callback with a fixed angle baked in, one for each part button, so the angle is chosen
  // while the menu is built and not at the click.
  auto view = [orbit](Vector3 rot) {
    return [orbit, rot] {
      if (orbit) orbit->SetPosition(rot);
    };
  };
  // The counterpart of view: the Back button of each part bar runs it to enable the orbit's
  // rotation again.
  auto normalView = [orbit] {
    if (orbit) orbit->EnableRotation();
  };

  RectTransform* buyCars = BottomBar(root, "BuyCars", false);
  ui->buyCars = buyCars;
  MakeButton(buyCars, "Back", "back", {0, 0}, 20, 14, 180, 72, kButton, act(&MainMenu::BackBuyCars));
  // No click action is given here, nor for Select below. Buy, Select and the "selected" plate
  // share the same spot in the middle of the bar, so code that shows one of them has to hide the
  // other two.
  Button* buyCar = MakeButton(buyCars, "BuyCar", "buy", {0.5f, 0}, 0, 14, 300, 72, kGood, nullptr);
  ui->buyCarButton = buyCar;
  // "Buy" on the left, the price on the right.
  if (Transform* label = buyCar->transform()->Find("Text")) label->gameObject()->GetComponent<RectTransform>()->Stretch(14, 0, 150, 0);
  RectTransform* price = Pinned(buyCar->GetComponent<RectTransform>(), "Price", {1, 0.5f}, -14, 0, 140, 40);
  ui->buyCarText = FitNumber(Write(price, "", 22, kText, TextAnchor::MiddleRight, true));
  ui->selectCarButton = MakeButton(buyCars, "SelectCar", "select", {0.5f, 0}, 0, 14, 240, 72, kAccent, nullptr);
  // The car's figures from its handling, each a bar against the best of the nine.
  {
    // A child of the bar, so it moves and hides with it, although it stands 108 up, above the
    // bar's height of 100. At the hidden position of -100 it would still cover Y 8 to 154 on the
    // screen, so the bar must be switched off as well as moved away.
    RectTransform* stats = Pinned(buyCars, "Stats", {0, 0}, 20, 108, 350, 146);
    Paint(stats, kPanel, PanelSprite());
    // The order of these keys is the order of the figures in both v arrays and of the formatted
    // texts below; change them together.
    const char* keys[] = {"stattopspeed", "statpower", "statbrakes", "statgrip"};
    // Starting at 1 keeps the division below from ever dividing by zero. It also means that a
    // figure whose best value is under 1 is measured against 1.
    float best[4] = {1, 1, 1, 1};
    for (int car = 0; car < Garage::kCars; ++car) {
      const CarHandling h = CarHandlingFor(car);
      const float v[4] = {h.topSpeed, h.engineForce, h.brakeForce, h.grip};
      for (int k = 0; k < 4; ++k) best[k] = std::max(best[k], v[k]);
    }
    std::vector<Ref<Image>> bars;
    std::vector<Ref<Text>> values;
    for (int k = 0; k < 4; ++k) {
      // Rows are 32 apart: the fourth starts at -16 - 96 = -112 and, being 30 high, ends at -142,
      // just inside the panel's 146. A fifth figure needs a taller panel.
      const float y = -16 - 32.f * k;
      Label(stats, keys[k], keys[k], {0, 1}, 14, y, 116, 30, 17, kMuted, TextAnchor::MiddleLeft);
      // The extra 9 centres the 12 high bar in its 30 high row: (30 - 12) / 2.
      RectTransform* track = Pinned(stats, std::string(keys[k]) + "Bar", {0, 1}, 134, y - 9, 96, 12);
      Paint(track, kTrack, PanelSprite());
      RectTransform* fill = Node(track, "Fill");
      fill->Stretch();
      Image* image = Paint(fill, kAccent, PanelSprite());
      image->type = Image::Type::Filled;
      image->fillMethod = Image::FillMethod::Horizontal;
      image->raycastTarget = false;
      bars.push_back(image);
      values.push_back(Write(Pinned(stats, std::string(keys[k]) + "Value", {1, 1}, -10, y, 100, 30), "", 16, kText,
                             TextAnchor::MiddleRight, true));
    }
    // Handed to the garage to be called with a car's index. The lists and the best values are
    // captured by copy because the locals end with this block, while the callback lives on.
    garage->showCarStats = [bars, values, best](int car) {
      const CarHandling h = CarHandlingFor(car);
      const float v[4] = {h.topSpeed, h.engineForce, h.brakeForce, h.grip};
      char shown[4][24];
      std::snprintf(shown[0], sizeof shown[0], "%.0f km/h", h.topSpeed);
      // Forces are divided by 1000 for display: 6500 is shown as "6.5 kN". snprintf cuts a longer
      // text at the 24 bytes of its buffer instead of writing past it.
      std::snprintf(shown[1], sizeof shown[1], "%.1f kN", h.engineForce / 1000.f);
      std::snprintf(shown[2], sizeof shown[2], "%.0f kN", h.brakeForce / 1000.f);
      std::snprintf(shown[3], sizeof shown[3], "%.2f", h.grip);
      for (int k = 0; k < 4; ++k) {
        // The bar shows the share of the best car: a top speed of 150 against a best of 200 fills
        // 0.75. An empty reference is skipped and the remaining rows are still updated.
        if (Image* b = bars[k]) b->fillAmount = std::clamp(v[k] / best[k], 0.f, 1.f);
        if (Text* t = values[k]) t->text = shown[k];
      }
    };
  }
  RectTransform* selected = Pinned(buyCars, "Selected", {0.5f, 0}, 0, 14, 240, 72);
  ui->selectedImage = Paint(selected, kPanel, PanelSprite());
  Label(selected, "Text", "selected", {0.5f, 0.5f}, 0, 0, 220, 60, 24, kGood, TextAnchor::MiddleCenter);

  // ---- customisation bar and the four part bars ------------------------------------------------
  RectTransform* customize = BottomBar(root, "Customize", false);
  ui->customize = customize;
  MakeButton(customize, "Back", "back", {0, 0}, 20, 14, 160, 72, kButton, act(&MainMenu::BackCustomize));
  const std::pair<const char*, void (MainMenu::*)()> parts[] = {{"bodycolor", &MainMenu::OpenCarColorMenu},
                                                                {"wrap", &MainMenu::OpenWrapMenu},
                                                                {"windowcolor", &MainMenu::OpenWindowColorMenu},
                                                                {"rims", &MainMenu::OpenRimMenu}};
  // One camera angle for each entry of parts, matched by index, with the pitch first and the yaw
  // second. A new part needs an entry in both arrays, and the loop's count of 4 has to follow.
  const Vector3 views[] = {{10, 45, 0}, {14, 70, 0}, {12, 20, 0}, {4, 110, 0}};
  // Centres at -300, -100, 100 and 300 keep the row symmetrical; buttons 186 wide leave gaps of
  // 14. The captures are evaluated on each pass, so each button keeps its own action and angle.
  for (int i = 0; i < 4; ++i)
    MakeButton(customize, parts[i].first, parts[i].first, {0.5f, 0}, -300 + 200.f * i, 14, 186, 72, kButton,
               [open = act(parts[i].second), v = view(views[i])] {
                 open();
                 v();
               });

  // Pointers to members let one loop build all four bars: the second entry says which UIManager
  // field receives the bar, the third which method its Back button calls. kinds below follows the
  // same order, so a swap in one list needs the same swap in the other.
  const std::tuple<const char*, Ref<RectTransform> UIManager::*, void (MainMenu::*)()> bars[] = {
      {"bodycolor", &UIManager::carColors, &MainMenu::BackCarColor},
      {"wrap", &UIManager::wraps, &MainMenu::BackWrap},
      {"windowcolor", &UIManager::windowColors, &MainMenu::BackWindowColor},
      {"rims", &UIManager::rims, &MainMenu::BackRim}};
  const CarParts kinds[] = {CarParts::CAR_COLOR, CarParts::WRAP, CarParts::WINDOW_COLOR, CarParts::RIM};
  for (int b = 0; b < 4; ++b) {
    const auto& [key, field, back] = bars[b];
    RectTransform* bar = BottomBar(root, std::string(key) + "Bar", false);
    ui->*field = bar;
    // act(back) is evaluated while the button is built, so the callback holds a finished action
    // and does not refer to the loop's own variables. The bar is closed first, then the camera is
    // released.
    MakeButton(bar, "Back", "back", {0, 0}, 20, 14, 160, 72, kButton, [close = act(back), normalView] {
      close();
      normalView();
    });
    // The bar's title sits above it, left; the purchase bar takes the right.
    Label(bar, "Title", key, {0, 0}, 20, 112, 400, 60, 28, kText, TextAnchor::MiddleLeft);
    const CarParts kind = kinds[b];
    // The catalogue decides how many buttons there are, and an empty list gives a bar with just
    // Back and the title. A further rim or wrap also needs its numbered picture in ui/garage.
    const int count = kind == CarParts::RIM ? static_cast<int>(catalogue.rimData.objs.size())
                      : kind == CarParts::WRAP ? static_cast<int>(catalogue.wrapData.wraps.size())
                      : kind == CarParts::CAR_COLOR ? static_cast<int>(catalogue.carColorData.colors.size())
                                                    : static_cast<int>(catalogue.windowColorData.colors.size());
    for (int i = 0; i < count; ++i) {
      // The first button starts at 196, 16 past the Back button, which ends at 20 + 160 = 180. A
      // step of 104 leaves 8 between buttons 96 wide, so the fourth (i = 3) starts at 508.
      const float x = 196 + 104.f * i;
      switch (kind) {
        case CarParts::RIM:
          PartButton(bar, kind, i, x, [garage, i] { garage->SelectRim(i); }, "ui/garage/rim" + std::to_string(i) + ".png", nullptr);
          break;
        case CarParts::WRAP:
          PartButton(bar, kind, i, x, [garage, i] { garage->SelectWrap(i); }, "ui/garage/wrap" + std::to_string(i) + ".png", nullptr);
          break;
        case CarParts::CAR_COLOR:
          PartButton(bar, kind, i, x, [garage, i] { garage->SelectCarColor(i); }, "", &catalogue.carColorData.colors[i]);
          break;
        case CarParts::WINDOW_COLOR: {
          // A copy, because the alpha is changed and the catalogue's tint must keep its own.
          // Passing the address of this local works since PartButton reads the swatch before it
          // returns.
          Color c = catalogue.windowColorData.colors[i];
          c.a = 1.f;  // the swatch shows the tint at full strength
          PartButton(bar, kind, i, x, [garage, i] { garage->SelectWindowColor(i); }, "", &c);
          break;
        }
      }
    }
  }
  // A child of the canvas and not of a bar, so one purchase button serves all four part bars. At Y
  // 110 it stands just above their height of 100.
  RectTransform* buyPart = Pinned(root, "BuyPart", {1, 0}, -20, 110, 260, 72);
  Paint(buyPart, kGood, PanelSprite());
  buyPart->gameObject()->AddComponent<Button>()->onClick.AddListener([garage] { garage->BuyCarPart(); });
  Label(buyPart, "Label", "buy", {0, 0.5f}, 18, 0, 110, 60, 26, kText, TextAnchor::MiddleLeft);
  ui->buyPartText = FitNumber(Write(Pinned(buyPart, "Price", {1, 0.5f}, -18, 0, 120, 60), "", 26, kText,
                                    TextAnchor::MiddleRight, true));
  // UIManager gets the object and not its rectangle: the button is built at its place on the
  // screen and just has to be switched on. The car-loading plate and the loading screen are
  // handled the same way.
  ui->buyPart = buyPart->gameObject();
  Hidden(buyPart);

  RectTransform* loadingCar = Pinned(root, "LoadingCar", {0.5f, 0.5f}, 0, 0, 240, 60);
  Paint(loadingCar, kPanel, PanelSprite());
  Label(loadingCar, "Text", "loading", {0.5f, 0.5f}, 0, 0, 220, 50, 24, kText, TextAnchor::MiddleCenter);
  ui->loadingCar = loadingCar->gameObject();
  Hidden(loadingCar);

  // ---- the decal editor, opened from the customisation bar ---------------------------------------
  DecalEditorScreen::Build(root, customize, catalogue);

  // ---- the task arrow and the announcement -------------------------------------------------
  // The arrow turns about its bottom-centre pivot, which is placed at the button's x: the picture
  // sits centred on that pivot, so once turned it stands right over the button.
  RectTransform* arrow = Pinned(root, "TaskInfoArrow", {0.5f, 0}, 0, 140, 90, 60);
  RectTransform* arrowPicture = Pinned(arrow, "Image", {0.5f, 0}, 0, 0, 90, 60);
  arrowPicture->SetPivot({0.5f, 0.5f});
  Picture(arrowPicture, Art("arrow"));
  ui->taskInfoArrow = Hidden(arrow);

  // It drops in below the counters (shown at Y -96), clear of the buttons at 4:3 too.
  RectTransform* infoPop = Pinned(root, "TaskInfoPop", {0.5f, 1}, 0, 100, 560, 96);
  // At rest the top is 100 above the screen's edge, so the 96 high panel ends 4 out of view. Shown
  // at -96 it begins 16 below the counters, which end at 16 + 64 = 80, and it ends at -192, above
  // the save warning at -204.
  Paint(infoPop, kPanel, PanelSprite());
  infoPop->gameObject()->AddComponent<TaskInfoPop>();
  Picture(Pinned(infoPop, "Tick", {0, 0.5f}, 16, 0, 52, 52), Art("tick"));
  // Both sentences in every language: wrapped, shrunk when they must.
  Text* done = Label(infoPop, "Text", "taskdone", {0, 0.5f}, 84, 0, 460, 84, 28, kText, TextAnchor::MiddleLeft);
  done->resizeTextForBestFit = true;
  done->resizeTextMaxSize = 28;
  done->resizeTextMinSize = 14;
  ui->taskInfoPop = Hidden(infoPop);

  // ---- pop-ups over the dimmed screen ----------------------------------------------------------
  RectTransform* dim = Node(root, "BlackBackground");
  // Created after the bars and before the pop-ups, so it lies over the first and under the second.
  // Built later, it would cover the pop-ups and take their touches.
  dim->Stretch();
  Paint(dim, kDimmer);  // takes the touches behind the pop-ups while it shows
  ui->blackBackground = Hidden(dim);

  // Settings: sound, control scheme, language, render scale.
  RectTransform* settingsPop = PopUp(root, "SettingsPop", "settings", 660, 540);
  ui->settings = settingsPop;
  // Closing the settings gives the main screen back, and with it the back key.
  CloseButton(settingsPop, [settings, menu] {
    settings->CloseSettings();
    menu->SetIsFirstSceneTrue();
  });
  Label(settingsPop, "SoundLabel", "sound", {0, 1}, 40, -100, 200, 50, 26, kText, TextAnchor::MiddleLeft);
  RectTransform* bar = Pinned(settingsPop, "SoundBar", {1, 1}, -40, -108, 360, 34);
  Paint(bar, kTrack, PanelSprite());
  RectTransform* fill = Node(bar, "Fill");
  fill->Stretch();
  Image* fillImage = Paint(fill, kAccent, PanelSprite());
  fillImage->type = Image::Type::Filled;
  fillImage->fillMethod = Image::FillMethod::Horizontal;
  fillImage->fillOrigin = Image::Left;
  // Neither the fill nor the handle takes touches, so a press anywhere lands on the bar's own
  // image, the object that carries the scrollbar.
  fillImage->raycastTarget = false;
  // The scrollbar moves its handle but not this fill. UIManager gets both, so that other code can
  // keep the filled length in step with the value.
  ui->soundSliderImage = fillImage;
  auto* scrollbar = bar->gameObject()->AddComponent<Scrollbar>();
  scrollbar->transition = Selectable::Transition::None;
  scrollbar->size = 0.f;
  RectTransform* handleArea = Node(bar, "Handle Area");
  handleArea->Stretch();
  RectTransform* handle = Node(handleArea, "Handle");
  // The scrollbar sets the handle's anchors, and with a size of 0 they meet in one point along the
  // bar. The handle is therefore 30 wide by this delta alone, and 12 taller than the 34 high bar,
  // 46 in all.
  handle->SetSizeDelta({30, 12});
  Paint(handle, Color::white, DiscSprite())->raycastTarget = false;
  scrollbar->handleRect = handle;
  ui->soundScrollbar = scrollbar;

  Label(settingsPop, "ControlsLabel", "controls", {0, 1}, 40, -190, 200, 50, 26, kText, TextAnchor::MiddleLeft);
  // Both button pictures are loaded once and kept on UIManager. The loop below gives all three
  // schemes the gray one, so the scheme in use still has to be marked after the build.
  ui->btnOrange = UIAtlas::Load(Art("btn_orange"), {18, 18, 18, 18});
  ui->btnGray = UIAtlas::Load(Art("btn_gray"), {18, 18, 18, 18});
  // Each name does three jobs: for "wheel" the object is called wheel, the picture is
  // ui/menu/wheel.png and the text key is controlwheel. Renaming one means renaming the picture
  // and the key too.
  const std::pair<const char*, Ref<Button> UIManager::*> schemes[] = {{"wheel", &UIManager::controlStrButton},
                                                                      {"arrows", &UIManager::controlArrowButton},
                                                                      {"tilt", &UIManager::controlTiltButton}};
  for (int i = 0; i < 3; ++i) {
    // Counted from the right: x is -288, -164 and -40, and buttons 112 wide leave gaps of 12. The
    // row spans 400 - 40 = 360, the width of the other controls in this pop-up.
    Button* b = MakeIconButton(settingsPop, schemes[i].first, Art(schemes[i].first), std::string("control") + schemes[i].first,
                               {1, 1}, -40 - 124.f * (2 - i), -160, 112, 100, Color::white, nullptr);
    b->GetComponent<Image>()->sprite = ui->btnGray;
    ui->*schemes[i].second = b;
  }

  Label(settingsPop, "LanguageLabel", "language", {0, 1}, 40, -300, 200, 50, 26, kText, TextAnchor::MiddleLeft);
  Button* language = MakeButton(settingsPop, "LanguageButton", "languagename", {1, 1}, -40, -288, 360, 76, kButton,
                                nullptr);
  // Relies on MakeButton naming its label "Text". The left inset of 110 moves the words past the
  // flag, which ends at 16 + 80 = 96.
  RectTransform* languageLabel = language->transform()->Find("Text")->gameObject()->GetComponent<RectTransform>();
  languageLabel->Stretch(110, 0, 10, 0);
  RectTransform* flag = Pinned(language->GetComponent<RectTransform>(), "Flag", {0, 0.5f}, 16, 0, 80, 52);
  ui->languageImage = Picture(flag, Art("flag_0"));
  ui->languageButton = language;
  // Position i of the list holds flag_i, from 0 to 5; a further flag needs its picture and a
  // higher count here.
  for (int i = 0; i < 6; ++i) ui->languageFlags.push_back(UIAtlas::Load(Art("flag_" + std::to_string(i))));

  // Some languages name it at length: wrapped, shrunk when they must.
  Text* scaleLabel =
      Label(settingsPop, "RenderScaleLabel", "renderscale", {0, 1}, 40, -388, 220, 76, 26, kText, TextAnchor::MiddleLeft);
  scaleLabel->resizeTextForBestFit = true;
  scaleLabel->resizeTextMaxSize = 26;
  scaleLabel->resizeTextMinSize = 16;
  RectTransform* scaleRect = Pinned(settingsPop, "RenderScaleButton", {1, 1}, -40, -388, 360, 76);
  // Put together by hand because MakeButton writes a translated key, while this label is a plain
  // figure.
  auto* scaleButton = scaleRect->gameObject()->AddComponent<Button>();
  scaleButton->targetGraphic = Paint(scaleRect, kButton, PanelSprite());
  RectTransform* scaleText = Node(scaleRect, "Text");
  scaleText->Stretch();
  Write(scaleText, "100 %", 22, kText, TextAnchor::MiddleCenter, true);  // the settings show the scale in use
  ui->renderScaleButton = scaleButton;

  // Info: how to play.
  RectTransform* info = PopUp(root, "InfoPop", "howtoplay", 700, 420);
  ui->info = info;
  CloseButton(info, act(&MainMenu::CloseInfo));
  RectTransform* infoText = Node(info, "Text");
  infoText->Stretch(44, 40, 44, 90);
  WriteKey(infoText, "infotext", 24, kText, TextAnchor::UpperLeft)->lineSpacing = 1.15f;

  // Tasks: rows in a scroll view.
  RectTransform* taskMenu = PopUp(root, "TaskMenu", "tasks", 700, 440);
  ui->taskMenu = taskMenu;
  taskMenu->gameObject()->AddComponent<TaskCheckLang>();
  CloseButton(taskMenu, act(&MainMenu::CloseTasks));
  RectTransform* viewport = Node(taskMenu, "Viewport");
  // The top inset of 100 clears the title, which ends at 18 + 52 = 70. The view is then 440 - 30 -
  // 100 = 310 high, and the mask below cuts off rows that leave it.
  viewport->Stretch(30, 30, 30, 100);
  viewport->gameObject()->AddComponent<RectMask2D>();
  Paint(viewport, Color(0, 0, 0, 0.001f));  // catches the drags between the rows
  RectTransform* content = Node(viewport, "Content");
  // Anchored and pivoted at the top, so a change in height extends the list downwards and the
  // first row stays in place. The starting 280 is less than the view's 310, so there is nothing to
  // scroll until the content is made taller.
  content->SetAnchorMin({0, 1});
  content->SetAnchorMax({1, 1});
  content->SetPivot({0.5f, 1});
  content->SetSizeDelta({0, 280});
  auto* column = content->gameObject()->AddComponent<VerticalLayoutGroup>();
  column->spacing = kRowGap;
  column->childControlWidth = true;
  auto* scroll = viewport->gameObject()->AddComponent<ScrollRect>();
  scroll->content = content;
  scroll->horizontal = false;
  ui->taskContent = content;

  // Quit: asked by the back key.
  RectTransform* quit = PopUp(root, "QuitPop", "quit", 560, 280);
  // Has no close button in the corner; it offers Yes and No, and No goes through CancelQuit.
  ui->quitPop = quit;
  Label(quit, "Question", "quitconfirm", {0.5f, 1}, 0, -84, 500, 70, 26, kText, TextAnchor::MiddleCenter);
  MakeButton(quit, "Yes", "yes", {0.5f, 0}, -110, 30, 190, 72, kBad, act(&MainMenu::Quit));
  MakeButton(quit, "No", "no", {0.5f, 0}, 110, 30, 190, 72, kGood, act(&MainMenu::CancelQuit));

  // ---- the level-loading screen, over everything -------------------------------------------------
  RectTransform* loading = Node(root, "Loading");
  loading->Stretch();
  // Opaque, unlike the dimmer, so nothing of the menu shows through. It covers the rest because it
  // is the last child created; an element added to the canvas after it would be drawn on top.
  Paint(loading, Color32{14, 20, 36, 255});
  Label(loading, "Title", "loading", {0.5f, 0.5f}, 0, 60, 600, 70, 40, kText, TextAnchor::MiddleCenter);
  RectTransform* track = Pinned(loading, "Track", {0.5f, 0.5f}, 0, -20, 640, 28);
  Paint(track, kTrack, PanelSprite());
  RectTransform* loadFill = Node(track, "Fill");
  loadFill->Stretch();
  Image* loadImage = Paint(loadFill, kAccent, PanelSprite());
  loadImage->type = Image::Type::Filled;
  loadImage->fillMethod = Image::FillMethod::Horizontal;
  // An image is full by default, so without this the bar could show as complete before the first
  // progress is written.
  loadImage->fillAmount = 0.f;
  ui->loadingImg = loadImage;
  ui->loading = loading->gameObject();
  Hidden(loading);
}

}  // namespace MenuScene
