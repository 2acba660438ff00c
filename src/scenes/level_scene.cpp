#include "scenes/level_scene.h"

#include "city/city.h"
#include "controls/camera_controller.h"
#include "controls/control_canvas.h"
#include "controls/steering.h"
#include "level/course_markers.h"
#include "level/courses.h"
#include "level/game_manager.h"
#include "level/level_minimap.h"
#include "level/minimap_panels.h"
#include "level/passengers.h"
#include "platform/minimap/minimap.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/player_cars.h"
#include "menu/save_warning.h"
#include "menu/widgets.h"

using namespace widgets;

namespace LevelScene {
namespace {

// The finish zone: a glowing pad with a front and a back trigger. Each trigger runs from one end
// of the pad to kFinishReach short of the other, along a strip down the middle. A car of any
// length from just over kFinishReach to twice it touches both wherever it stands on the pad; one
// that sticks out by half its length misses the trigger of the other end. Across, the narrow strip
// holds any car that stands on the pad and none whose middle is past its side.
constexpr float kFinishLength = 7.6f;  // the pad, along the car
constexpr float kFinishWidth = 3.2f;
constexpr float kFinishReach = 3.15f;  // shortest car 3.5 m, longest 5.6 m: 0.35 m to spare each way
constexpr float kFinishStrip = 0.6f;   // width of the triggers across the pad

GameObject* BuildFinishZone() {
  GameObject* zone = GameObject::Create("FinishZone");
  GameObject* pad = CreatePrimitive(PrimitiveType::Cube, "Pad", zone->transform());
  pad->transform()->SetLocalPosition({0, 0.03f, 0});
  pad->transform()->SetLocalScale({kFinishWidth, 0.04f, kFinishLength});
  auto pm = std::make_shared<Material>(Shader::Find("Unlit/Transparent"));
  pm->SetColor("_Color", Color(1.f, 0.8f, 0.05f, 0.45f));
  pad->GetComponent<MeshRenderer>()->SetSharedMaterial(pm);
  pad->GetComponent<MeshRenderer>()->castShadows = false;
  for (float side : {-1.f, 1.f})
    for (float end : {-1.f, 1.f}) {
      GameObject* post = CreatePrimitive(PrimitiveType::Cylinder, "Post", zone->transform());
      post->transform()->SetLocalPosition({kFinishWidth * 0.5f * side, 0.6f, kFinishLength * 0.5f * end});
      post->transform()->SetLocalScale({0.12f, 0.6f, 0.12f});
      post->GetComponent<MeshRenderer>()->material()->SetColor("_Color", Color(1.f, 0.78f, 0.05f, 1.f));
    }
  const float span = kFinishLength - kFinishReach;
  auto slab = [&](const char* name, float end) {
    GameObject* t = GameObject::Create(name, zone->transform());
    t->transform()->SetLocalPosition({0, 1.f, end * (kFinishLength - span) * 0.5f});
    auto* box = t->AddComponent<BoxCollider>();
    box->size = {kFinishStrip, 2.f, span};
    box->isTrigger = true;
    return t;
  };
  slab("Front", 1.f)->AddComponent<Tarvello::FinishOn>();
  slab("Back", -1.f)->AddComponent<Tarvello::FinishArka>();
  return zone;
}

GameObject* Panel(RectTransform* root, const char* name, float w, float h) {
  RectTransform* r = Pinned(root, name, {0.5f, 0.5f}, 0, 0, w, h);
  Paint(r, kPanel, PanelSprite());
  r->gameObject()->SetActive(false);
  return r->gameObject();
}

// The player's marker: an arrow that turns with the car, and the small map's camera on it.
GameObject* BuildPlayerMarker() {
  GameObject* marker = GameObject::Create("MiniMapPlayer");
  auto* item = marker->AddComponent<MinimapItem>();
  item->icon = MinimapIcon::Arrow;
  item->color = kAccent;
  item->size = {22, 22, 22};
  item->rotateWithObject = true;
  item->order = 3;
  // No render target: the small map's view draws its picture straight into the UI.
  auto* cam = GameObject::Create("Minimap Camera", marker->transform())->AddComponent<MinimapCamera>();
  cam->viewSize = 170.f;
  return marker;
}

// The finish zone's marker, highlighted while it is shown.
GameObject* BuildFinishMarker() {
  GameObject* marker = GameObject::Create("MinimapFinish");
  auto* item = marker->AddComponent<MinimapItem>();
  item->icon = MinimapIcon::Disc;
  item->color = kGood;
  item->size = {16, 16, 16};
  item->order = 1;
  marker->AddComponent<MiniMapHighLight>()->minimapItem = item;
  return marker;
}

// The small map in the top-left corner under the camera and reset buttons (a tap opens the large
// one), and the large map over the screen with its close button.
MinimapRenderer* BuildMinimap(RectTransform* root, GameObject* cityObject) {
  GameObject* holder = GameObject::Create("Minimap");
  auto* renderer = holder->AddComponent<MinimapRenderer>();
  holder->AddComponent<MinimapCompass>();
  auto* route = holder->AddComponent<Tarvello::LevelMinimap>();
  if (const City* city = cityObject ? cityObject->GetComponent<City>() : nullptr) {
    const Tarvello::CityMapPicture picture = Tarvello::PaintCityMap(city->data());
    renderer->mapTexture = picture.texture;
    renderer->mapArea = picture.area;
    route->lanes = city->lanes();
  }
  auto* panels = holder->AddComponent<MiniMapBigPanel>();
  panels->minimapRenderer = renderer;
  panels->multiplierItem = 2.f;

  RectTransform* small = Pinned(root, "MiniMap", {0, 1}, 22, -124, 210, 210);
  Image* frame = Paint(small, kPanel, PanelSprite());
  auto* open = small->gameObject()->AddComponent<Button>();
  open->targetGraphic = frame;
  open->onClick.AddListener([panels] { panels->SetActiveBigPanel(true); });
  RectTransform* picture = Node(small, "Map");
  picture->Stretch(6, 6, 6, 6);
  auto* smallView = picture->gameObject()->AddComponent<MinimapView>();
  smallView->raycastTarget = false;
  renderer->display = smallView;

  RectTransform* big = Node(root, "BigMap");
  big->Stretch();
  Paint(big, Color(0.02f, 0.03f, 0.06f, 0.82f));
  RectTransform* bigFrame = Pinned(big, "Frame", {0.5f, 0.5f}, 0, 0, 1130, 640);
  Paint(bigFrame, kPanel, PanelSprite());
  RectTransform* bigPicture = Node(bigFrame, "Map");
  bigPicture->Stretch(8, 8, 8, 8);
  auto* bigImage = bigPicture->gameObject()->AddComponent<RawImage>();
  Button* close = MakeButton(bigFrame, "Close", "", {1, 1}, -14, -14, 64, 58, kBad,
                             [panels] { panels->SetActiveBigPanel(false); });
  if (Text* x = close->GetComponentInChildren<Text>()) {
    Object::DestroyImmediate(x->gameObject()->GetComponent<LocalizedText>());
    x->text = "X";
  }
  big->gameObject()->SetActive(false);
  panels->bigPanel = big->gameObject();
  panels->rawImage = bigImage;

  // The large map's camera stands over the middle of the city, north up, the whole city in view.
  GameObject* bigCamObject = GameObject::Create("Big Map Camera");
  const Rect area = renderer->mapArea;
  bigCamObject->transform()->SetPosition({area.x + area.width * 0.5f, 0, area.y + area.height * 0.5f});
  auto* bigCam = bigCamObject->AddComponent<MinimapCamera>();
  bigCam->rotateWithObject = false;
  bigCam->viewSize = area.height > 0 ? area.height : 500.f;
  bigCam->renderTarget = std::make_shared<RenderTexture>(1114, 624, 0);
  bigCamObject->SetActive(false);
  panels->bigMapMinimapCamera = bigCam;
  return renderer;
}

Text* Row(RectTransform* panel, const char* key, float y, Color valueColor) {
  RectTransform* row = Pinned(panel, key, {0.5f, 1.f}, 0, y, 440, 40);
  WriteKey(Pinned(row, "label", {0, 0.5f}, 0, 0, 280, 36), key, 22, kMuted, TextAnchor::MiddleLeft, true);
  return Write(Pinned(row, "value", {1, 0.5f}, 0, 0, 150, 36), "0", 24, valueColor, TextAnchor::MiddleRight, true);
}

}  // namespace

void RegisterTemplates() {
  Engine& engine = Engine::Current();
  if (engine.HasTemplate("FinishZone")) return;
  engine.RegisterTemplate("FinishZone", BuildFinishZone);
  engine.RegisterTemplate("MiniMapPlayer", BuildPlayerMarker);
  engine.RegisterTemplate("MinimapFinish", BuildFinishMarker);
  City::Register();
  PlayerCarTemplates::Register();
  Tarvello::Passengers::Register();
  Tarvello::Courses::Register();
}

void Build(const Catalogue& catalogue) {
  RegisterTemplates();
  GameObject::Create("EventSystem")->AddComponent<EventSystem>();

  // The chase camera rig; its child camera takes the lean and the collision offsets.
  GameObject* rig = GameObject::Create("Camera Rig");
  auto* chase = rig->AddComponent<Tarvello::CameraController>();
  GameObject* eye = GameObject::Create("Main Camera", rig->transform());
  eye->tag = "MainCamera";
  auto* camera = eye->AddComponent<Camera>();
  camera->fieldOfView = 70.f;
  camera->nearClipPlane = 0.3f;
  City::ApplyView(*camera);

  GameObject* cityObject = Instantiate("City");
  if (!cityObject) {
    // The city brings its sun (its walls turned from it are built unshadowed); without a city
    // the level still needs one.
    auto* sun = GameObject::Create("Sun");
    sun->AddComponent<Light>()->shadows = LightShadows::Soft;
    sun->transform()->SetEulerAngles({48, -35, 0});
  }

  // The driving controls draw under the level's panels.
  ControlCanvas controls = ControlCanvas::Build();
  controls.drag->camController = chase;
  chase->m_drag = controls.drag;
  Canvas* canvas = MakeCanvas("Level Canvas", 10);
  RectTransform* root = canvas->rectTransform();

  // Before the level manager, so the markers it makes find the renderer and the compass.
  MinimapRenderer* minimap = BuildMinimap(root, cityObject);
  auto* gmObject = GameObject::Create("GameManager");
  auto* gm = gmObject->AddComponent<Tarvello::GameManager>();
  gm->playerCars = catalogue.playerCars;
  gm->levelData = catalogue.levelData;
  gm->charData = catalogue.charData;
  gm->finishTemplate = "FinishZone";
  gm->mainCamera = camera;
  gm->controlCanvas = controls.canvas->gameObject();
  gm->resetSteeringWheel = [] { Steering::SetClampedValue(0); };
  gm->miniRenderer = minimap;
  gm->miniMapPlayerTemplate = "MiniMapPlayer";
  gm->minimapFinishTemplate = "MinimapFinish";

  // Countdown, hidden above the top edge until the hand-over slides it in.
  RectTransform* timer = Pinned(root, "Timer", {0.5f, 1.f}, 0, 120, 200, 64);
  Paint(timer, kPanel, PanelSprite());
  gm->timerRect = timer;
  RectTransform* timeValue = Node(timer, "Time");
  timeValue->Stretch();
  gm->timeText = Write(timeValue, "00:00", 34, kAccent, TextAnchor::MiddleCenter, true);

  Button* pauseButton = MakeButton(root, "Pause Button", "paused", {1, 1}, -20, -20, 72, 64, kButton, [gm] { gm->Pause(); });
  // A pause sign reads in every language.
  Object::DestroyImmediate(pauseButton->transform()->GetChild(0)->gameObject()->GetComponent<LocalizedText>());
  pauseButton->transform()->GetChild(0)->gameObject()->GetComponent<Text>()->text = "II";

  // The level number and its bonus multiplier, beside the pause button.
  RectTransform* badge = Pinned(root, "LevelBadge", {1, 1}, -104, -20, 220, 64);
  Paint(badge, kPanel, PanelSprite());
  RectTransform* badgeText = Node(badge, "LevelNumber");
  badgeText->Stretch();
  gm->levelText = Write(badgeText, "", 26, kText, TextAnchor::MiddleCenter, true);

  // The large map covers the pause button; the level's own panels come over it.
  if (GameObject* bigMap = minimap->GetComponent<MiniMapBigPanel>()->bigPanel) bigMap->transform()->SetAsLastSibling();

  RectTransform* background = Node(root, "Background");
  background->Stretch();
  Paint(background, Color(0, 0, 0, 0));
  background->gameObject()->SetActive(false);
  gm->background = background;

  // Failure panel.
  GameObject* failed = Panel(root, "Game Over", 560, 330);
  RectTransform* fr = RectTransform::Of(failed);
  WriteKey(Pinned(fr, "Title", {0.5f, 1}, 0, -24, 500, 56), "levelfailed", 38, kBad, TextAnchor::MiddleCenter, true);
  gm->gameOverReason = Write(Pinned(fr, "Reason", {0.5f, 0.5f}, 0, 20, 500, 90), "", 26, kText,
                             TextAnchor::MiddleCenter);
  MakeButton(fr, "Restart", "restart", {0.5f, 0}, -120, 28, 210, 62, kAccent, [gm] { gm->Restart(); });
  MakeButton(fr, "Menu", "menu", {0.5f, 0}, 120, 28, 210, 62, kButton, [gm] { gm->MainMenu(); });
  gm->gameOver = failed;

  // Success panel.
  GameObject* won = Panel(root, "Mission Completed", 600, 470);
  RectTransform* wr = RectTransform::Of(won);
  WriteKey(Pinned(wr, "Title", {0.5f, 1}, 0, -22, 540, 56), "success", 40, kGood, TextAnchor::MiddleCenter, true);
  for (int i = 0; i < 3; ++i) {
    RectTransform* icon = Pinned(wr, "Mood" + std::to_string(i), {0.5f, 1}, 0, -80, 64, 64);
    Paint(icon, Color::white, UIAtlas::Load("ui/level/mood_" + std::to_string(i) + ".png"));
    icon->gameObject()->SetActive(false);
    gm->passengerIcon.push_back(icon->gameObject());
  }
  gm->passengerText = Row(wr, "passengerbonus", -150, kText);
  gm->levelBonusText = Row(wr, "levelbonus", -195, kText);
  gm->timeBonusText = Row(wr, "timebonus", -240, kText);
  gm->totalText = Row(wr, "total", -295, kAccent);
  MakeButton(wr, "Next", "nextlevel", {0.5f, 0}, 0, 28, 180, 62, kAccent, [gm] { gm->NextLevel(); });
  MakeButton(wr, "Restart", "restart", {0.5f, 0}, -196, 28, 180, 62, kButton, [gm] { gm->Restart(); });
  MakeButton(wr, "Menu", "menu", {0.5f, 0}, 196, 28, 180, 62, kButton, [gm] { gm->MainMenu(); });
  gm->missionCompleted = won;

  // Pause panel.
  GameObject* paused = Panel(root, "Pause", 460, 360);
  RectTransform* pr = RectTransform::Of(paused);
  WriteKey(Pinned(pr, "Title", {0.5f, 1}, 0, -24, 400, 56), "paused", 38, kText, TextAnchor::MiddleCenter, true);
  MakeButton(pr, "Continue", "resume", {0.5f, 0.5f}, 0, 20, 260, 62, kAccent, [gm] { gm->Continue(); });
  MakeButton(pr, "Restart", "restart", {0.5f, 0.5f}, 0, -56, 260, 62, kButton, [gm] { gm->Restart(); });
  MakeButton(pr, "Menu", "menu", {0.5f, 0.5f}, 0, -132, 260, 62, kButton, [gm] { gm->MainMenu(); });
  gm->pause = paused;
  SaveWarning::Build(root);
}

}  // namespace LevelScene
