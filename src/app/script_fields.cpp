#include "app/script_fields.h"

#include <cstdlib>

#include <algorithm>
#include <utility>

#include "app/input_script.h"
#include "controls/camera_controller.h"
#include "controls/control_ui.h"
#include "controls/mobile_drag.h"
#include "controls/steering.h"
#include "controls/testrig/car_physics.h"
#include "controls/testrig/cgui.h"
#include "level/game_manager.h"
#include "level/minimap_panels.h"
#include "platform/minimap/minimap.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"
#include "platform/render/render.h"
#include "platform/traffic/traffic.h"
#include "menu/main_menu.h"
#include "platform/core/core.h"
#include "platform/localization/localization.h"
#include "platform/ui/ui.h"
#include "profile/save_manager.h"
#include "decals/decal_system_ui.h"
#include "decals/decals_controller.h"
#include "garage/camera_rotate.h"
#include "garage/garage.h"

namespace {
using Value = std::optional<FieldValue>;

Value Int(long long v) { return FieldValue{v}; }

// The first Text on the named object or below it.
Text* TextOf(std::string_view name) {
  GameObject* go = InputScript::Find(std::string(name));
  return go ? go->GetComponentInChildren<Text>() : nullptr;
}

// Screen corners of a widget: bottom-left and top-right.
std::optional<std::pair<Vector3, Vector3>> Corners(GameObject* go) {
  auto* rect = go ? go->GetComponent<RectTransform>() : nullptr;
  if (!rect) return std::nullopt;
  Vector3 c[4];
  rect->GetWorldCorners(c);
  return std::make_pair(c[0], c[2]);
}

std::string WithoutSpaces(std::string s) {
  std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
  return s;
}
}  // namespace

void RegisterGameFields() {
  // The profile.
  ScriptFields::Register("money", [] { return SaveManager::instance ? Int(SaveManager::instance->PlayerMoney()) : Value{}; });
  ScriptFields::Register("unlockedLevel",
                         [] { return SaveManager::instance ? Int(SaveManager::instance->UnlockedLevels()) : Value{}; });
  ScriptFields::Register("selectedLevel",
                         [] { return SaveManager::instance ? Int(SaveManager::instance->selectedLevel) : Value{}; });
  ScriptFields::Register("saveProblem", [] {
    if (!SaveManager::instance) return Value{};
    const char* names[] = {"none", "unreadable", "saveFailed"};
    return Value{FieldValue{std::string(names[static_cast<int>(SaveManager::instance->problem())])}};
  });
  ScriptFields::Register("car", [] { return SaveManager::instance ? Int(SaveManager::instance->OwnedCarIndex()) : Value{}; });

  // The menu.
  ScriptFields::Register("isFirstScene", [] {
    MainMenu* menu = Object::FindObjectOfType<MainMenu>();
    return menu ? Value{FieldValue{menu->isFirstScene}} : Value{};
  });

  // Settings, as stored.
  ScriptFields::Register("scheme", [] { return Int(Prefs::GetInt("control", 1)); });
  ScriptFields::Register("sound", [] { return Value{FieldValue{double(Prefs::GetFloat("sound", 0.5f))}}; });
  ScriptFields::Register("language", [] {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? Value{FieldValue{loc->CurrentLanguage()}} : Value{};
  });

  // The level.
  ScriptFields::Register("paused", [] {
    return Tarvello::GameManager::instance ? Value{FieldValue{Time::timeScale == 0.f}} : Value{};
  });
  // The trip: flags of the level manager, the car's speed, and where the car stands (metres from
  // the middle along and across; positive ahead and to the right).
  auto flag = [](bool Tarvello::GameManager::*member) {
    return [member]() -> Value {
      Tarvello::GameManager* gm = Tarvello::GameManager::instance;
      return gm ? Value{FieldValue{gm->*member}} : Value{};
    };
  };
  ScriptFields::Register("passengerOn", flag(&Tarvello::GameManager::passengerOn));
  ScriptFields::Register("wrongWay", flag(&Tarvello::GameManager::isWrongWay));
  ScriptFields::Register("missionCompleted", flag(&Tarvello::GameManager::isMissionCompleted));
  ScriptFields::Register("gameOver", flag(&Tarvello::GameManager::isGameOver));
  ScriptFields::Register("carSpeed", []() -> Value {
    Tarvello::GameManager* gm = Tarvello::GameManager::instance;
    if (!gm || !gm->carRigidbody) return {};
    return FieldValue{double(gm->carRigidbody->velocity().magnitude())};
  });
  // The finish zone where it stands now, and the pick-up spot (where the zone first stood).
  auto carIn = [](bool pickup, int axis) {
    return [pickup, axis]() -> Value {
      Tarvello::GameManager* gm = Tarvello::GameManager::instance;
      if (!gm || !gm->currentCar || (!pickup && !gm->finish)) return {};
      const Vector3 at = gm->currentCar->transform()->position();
      const Vector3 local = pickup ? Quaternion::Inverse(gm->finishRot) * (at - gm->finishPos)
                                   : gm->finish->transform()->InverseTransformPoint(at);
      return FieldValue{double(axis == 0 ? local.z : local.x)};
    };
  };
  ScriptFields::Register("zoneAlong", carIn(false, 0));
  ScriptFields::Register("zoneAcross", carIn(false, 1));
  ScriptFields::Register("pickupAlong", carIn(true, 0));
  ScriptFields::Register("pickupAcross", carIn(true, 1));

  // Car lamps by object name: lamp:NAME is its light's intensity, flare:NAME its flare's brightness.
  ScriptFields::Register("lamp", [](std::string_view name) {
    GameObject* go = GameObject::Find(name);
    Light* light = go ? go->GetComponent<Light>() : nullptr;
    return light ? Value{FieldValue{double(light->intensity)}} : Value{};
  });
  ScriptFields::Register("flare", [](std::string_view name) {
    GameObject* go = GameObject::Find(name);
    LensFlare* flare = go ? go->GetComponent<LensFlare>() : nullptr;
    return flare ? Value{FieldValue{double(flare->brightness)}} : Value{};
  });

  // The minimap: the large map open, the player's marker size, the route's points, highlights.
  ScriptFields::Register("bigMap", [] {
    MiniMapBigPanel* panels = Object::FindObjectOfType<MiniMapBigPanel>();
    return panels && panels->bigPanel ? Value{FieldValue{panels->bigPanel->activeSelf()}} : Value{};
  });
  ScriptFields::Register("markerSize", [] {
    GameObject* marker = GameObject::Find("MiniMapPlayer(Clone)");
    if (!marker) marker = GameObject::Find("MiniMapPlayer");
    MinimapItem* item = marker ? marker->GetComponent<MinimapItem>() : nullptr;
    return item ? Value{FieldValue{double(item->size.x)}} : Value{};
  });
  ScriptFields::Register("routePoints", [] {
    MinimapRenderer* map = MinimapRenderer::instance;
    return map ? Int(static_cast<long long>(map->route.size())) : Value{};
  });
  ScriptFields::Register("highlighted", [] {
    MinimapRenderer* map = MinimapRenderer::instance;
    return map ? Int(map->itemsToHighlight.Count()) : Value{};
  });

  // Driving: the player's car, its five input values, the panel's gear and the wheel.
  ScriptFields::Register("speed", [] {
    CarController* car = Object::FindObjectOfType<CarController>();
    return car ? Value{FieldValue{double(car->speedKmh())}} : Value{};
  });
  auto inputValue = [](float CarInput::*value) {
    return [value] {
      CarInput* input = Object::FindObjectOfType<CarInput>();
      return input ? Value{FieldValue{double(input->*value)}} : Value{};
    };
  };
  ScriptFields::Register("gas", inputValue(&CarInput::forwardGas));
  ScriptFields::Register("reverseGas", inputValue(&CarInput::reverseGas));
  ScriptFields::Register("brake", inputValue(&CarInput::brake));
  ScriptFields::Register("handbrake", inputValue(&CarInput::handbrake));
  ScriptFields::Register("steering", inputValue(&CarInput::steering));
  ScriptFields::Register("gear", [] {
    ControlUI* panel = ControlUI::instance;
    return panel ? Value{FieldValue{std::string(panel->gear ? "R" : "D")}} : Value{};
  });
  ScriptFields::Register("wheel", [] { return Value{FieldValue{double(Steering::GetAngle())}}; });

  // The chase camera: its view (0 follow, 1 interior, 2 hood), orbit yaw, how far its heading
  // is from the car's, and its distance from the car.
  auto rig = [] { return Object::FindObjectOfType<Tarvello::CameraController>(); };
  ScriptFields::Register("cameraView", [] {
    MobileDrag* drag = Object::FindObjectOfType<MobileDrag>();
    return drag ? Int(drag->nextCamIndex) : Value{};
  });
  ScriptFields::Register("orbit", [rig] {
    auto* r = rig();
    return r ? Value{FieldValue{double(r->orbitX)}} : Value{};
  });
  ScriptFields::Register("cameraAngle", [rig] {
    auto* r = rig();
    if (!r || !r->playerCar) return Value{};
    Vector3 a = r->transform()->forward(), b = r->playerCar->transform()->forward();
    a.y = b.y = 0;
    return Value{FieldValue{double(Vector3::Angle(a, b))}};
  });
  ScriptFields::Register("cameraDistance", [rig] {
    auto* r = rig();
    if (!r || !r->playerCar) return Value{};
    return Value{FieldValue{double(Vector3::Distance(r->transform()->position(), r->playerCar->transform()->position()))}};
  });

  // Traffic: how many cars, and how long the longest-held one has stood.
  ScriptFields::Register("trafficCars", [] {
    TrafficSystem* traffic = Object::FindObjectOfType<TrafficSystem>();
    return traffic ? Int(static_cast<long long>(traffic->cars().size())) : Value{};
  });
  ScriptFields::Register("trafficHeld", [] {
    TrafficSystem* traffic = Object::FindObjectOfType<TrafficSystem>();
    if (!traffic) return Value{};
    float longest = 0;
    for (const TrafficCar* car : traffic->cars()) longest = std::max(longest, car->heldTime());
    return Value{FieldValue{double(longest)}};
  });

  // The test rig: the car's height over the ground below it, the hover on, the help shown.
  ScriptFields::Register("rigHeight", []() -> Value {
    CarPhysics* car = Object::FindObjectOfType<CarPhysics>();
    if (!car) return Value{};
    RaycastHit hit;
    const Rigidbody* body = car->GetComponent<Rigidbody>();
    if (!Physics::Raycast(car->transform()->position() + Vector3::up * 0.05f, Vector3::down, 100.f, &hit,
                          Physics::DefaultRaycastLayers, {body}))
      return Value{};
    return Value{FieldValue{double(hit.distance - 0.05f)}};
  });
  ScriptFields::Register("rigEngine", [] {
    CarPhysics* car = Object::FindObjectOfType<CarPhysics>();
    return car ? Value{FieldValue{car->engineOn}} : Value{};
  });
  ScriptFields::Register("rigHelp", [] {
    CGUI* help = Object::FindObjectOfType<CGUI>();
    return help ? Value{FieldValue{help->showHelp}} : Value{};
  });

  // The engine.
  ScriptFields::Register("scene", [] { return Value{FieldValue{Engine::Current().activeSceneName()}}; });
  ScriptFields::Register("frame", [] { return Int(Time::frameCount); });
  // What the last frame drew: draw calls, triangles of the camera passes and of the shadow map.
  ScriptFields::Register("drawCalls", [] { return Int(Graphics::drawCalls()); });
  ScriptFields::Register("triangles", [] {
    return Int(Graphics::triangles(Graphics::Pass::Opaque) + Graphics::triangles(Graphics::Pass::Transparent));
  });
  ScriptFields::Register("renderScale", [] { return Value{FieldValue{double(Graphics::renderScale())}}; });
  ScriptFields::Register("shadowTriangles", [] { return Int(Graphics::triangles(Graphics::Pass::Shadow)); });

  // Widgets by name: visible:NAME (on screen and not covered), text:NAME.
  ScriptFields::Register("visible", [](std::string_view name) {
    std::string why;
    return Value{FieldValue{InputScript::WidgetPoint(std::string(name), &why).has_value()}};
  });
  // textFits:NAME: every character of the text is drawn, and no line is wider than its box.
  ScriptFields::Register("textFits", [](std::string_view name) {
    Text* text = TextOf(name);
    auto* rect = text ? text->GetComponent<RectTransform>() : nullptr;
    if (!rect) return Value{};
    std::string drawn;
    bool narrow = true;
    for (const TextLine& line : text->GetLines()) {
      drawn += line.text;
      narrow = narrow && line.width <= rect->rect().width + 0.5f;
    }
    return Value{FieldValue{narrow && WithoutSpaces(drawn) == WithoutSpaces(text->text)}};
  });
  ScriptFields::Register("textLines", [](std::string_view name) {
    Text* text = TextOf(name);
    return text ? Int(static_cast<long long>(text->GetLines().size())) : Value{};
  });
  // centerX:NAME, centerY:NAME: the widget's centre in screen pixels.
  ScriptFields::Register("centerX", [](std::string_view name) {
    auto c = Corners(InputScript::Find(std::string(name)));
    return c ? Value{FieldValue{double((c->first.x + c->second.x) / 2)}} : Value{};
  });
  ScriptFields::Register("centerY", [](std::string_view name) {
    auto c = Corners(InputScript::Find(std::string(name)));
    return c ? Value{FieldValue{double((c->first.y + c->second.y) / 2)}} : Value{};
  });
  // groupCenterX:NAME: the centre of the span of NAME's active children (a bar's buttons).
  ScriptFields::Register("groupCenterX", [](std::string_view name) {
    GameObject* go = InputScript::Find(std::string(name));
    if (!go) return Value{};
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < go->transform()->childCount(); ++i) {
      GameObject* child = go->transform()->GetChild(i)->gameObject();
      if (!child->activeSelf()) continue;
      if (auto c = Corners(child)) {
        lo = std::min(lo, c->first.x);
        hi = std::max(hi, c->second.x);
      }
    }
    return lo <= hi ? Value{FieldValue{double((lo + hi) / 2)}} : Value{};
  });
  // The car on the showroom's stand, once one stands there.
  // spanCenterX:A|B: the centre of the span from widget A's left edge to widget B's right edge.
  ScriptFields::Register("spanCenterX", [](std::string_view names) {
    const size_t bar = names.find('|');
    if (bar == std::string_view::npos) return Value{};
    auto a = Corners(InputScript::Find(std::string(names.substr(0, bar))));
    auto b = Corners(InputScript::Find(std::string(names.substr(bar + 1))));
    return a && b ? Value{FieldValue{double((a->first.x + b->second.x) / 2)}} : Value{};
  });
  // The showroom camera's orbit: yaw (degrees about the car) and pitch.
  ScriptFields::Register("showroomYaw", [] {
    auto* orbit = Object::FindObjectOfType<CameraRotate>();
    return orbit ? Value{FieldValue{double(orbit->xDeg)}} : Value{};
  });
  ScriptFields::Register("showroomCar", [] {
    Garage* garage = Object::FindObjectOfType<Garage>();
    return garage && garage->currentCar ? Int(garage->carIndex) : Value{};
  });

  // owned:N: car N is the player's; part:rim (carColor, windowColor, wrap): the part the car on
  // show wears now (a preview included); partOwned:rim.N: car on show owns that part.
  ScriptFields::Register("owned", [](std::string_view car) -> Value {
    SaveManager* sm = SaveManager::instance;
    const int i = std::atoi(std::string(car).c_str());
    if (!sm || i < 0 || i >= static_cast<int>(sm->carDatas.carDataSlots.size())) return Value{};
    return Value{FieldValue{static_cast<bool>(sm->carDatas.carDataSlots[i].isCarUnlocked)}};
  });
  ScriptFields::Register("part", [](std::string_view kind) -> Value {
    Garage* garage = Garage::instance;
    if (!garage) return Value{};
    if (kind == "rim") return Int(garage->rimIndex);
    if (kind == "carColor") return Int(garage->carColorIndex);
    if (kind == "windowColor") return Int(garage->windowIndex);
    if (kind == "wrap") return Int(garage->wrapIndex);
    return Value{};
  });
  ScriptFields::Register("partOwned", [](std::string_view what) -> Value {
    Garage* garage = Garage::instance;
    SaveManager* sm = SaveManager::instance;
    const std::size_t dot = what.find('.');
    if (!garage || !sm || dot == std::string_view::npos || garage->carIndex >= static_cast<int>(sm->carDatas.carDataSlots.size()))
      return Value{};
    const CarDataSlots& slot = sm->carDatas.carDataSlots[garage->carIndex];
    const std::string_view kind = what.substr(0, dot);
    const int i = std::atoi(std::string(what.substr(dot + 1)).c_str());
    const std::vector<bool>* flags = kind == "rim" ? &slot.rims : kind == "carColor" ? &slot.carColors
                                   : kind == "windowColor" ? &slot.windows : kind == "wrap" ? &slot.wraps : nullptr;
    if (!flags || i < 0 || i >= static_cast<int>(flags->size())) return Value{};
    return Value{FieldValue{static_cast<bool>((*flags)[i])}};
  });

  // shown:NAME: active and on screen, whatever is over it (a banner that lets touches through).
  ScriptFields::Register("shown", [](std::string_view name) {
    GameObject* go = InputScript::Find(std::string(name));
    auto* rect = go ? go->GetComponent<RectTransform>() : nullptr;
    if (!rect) return Value{FieldValue{false}};
    Vector3 c[4];
    rect->GetWorldCorners(c);
    const Vector3 centre = (c[0] + c[2]) * 0.5f;
    return Value{FieldValue{centre.x >= 0 && centre.y >= 0 && centre.x < static_cast<float>(Screen::width) &&
                            centre.y < static_cast<float>(Screen::height)}};
  });
  ScriptFields::Register("text", [](std::string_view name) {
    Text* text = TextOf(name);
    return text ? Value{FieldValue{text->text}} : Value{};
  });

  // The decal editor: layers of the current area or of area K, the current area, the current
  // layer's place and size, the provisional flag, and the lines of car N's design file.
  using DecalSystem::DecalsController;
  ScriptFields::Register("decalLayers", [] {
    DecalsController* dc = DecalsController::instance;
    return dc ? Int(dc->GetCurrentAreaLayerCount()) : Value{};
  });
  ScriptFields::Register("decalAreaLayers", [](std::string_view area) -> Value {
    DecalsController* dc = DecalsController::instance;
    const auto k = Parse::Integer(area);
    if (!dc || !k || *k < 0 || *k >= static_cast<long long>(dc->uvAreas.size())) return Value{};
    return Int(static_cast<long long>(dc->uvAreas[*k].layers.size()));
  });
  ScriptFields::Register("decalArea", [] {
    DecalsController* dc = DecalsController::instance;
    return dc ? Int(dc->GetAreaIndex(dc->GetCurrentArea())) : Value{};
  });
  auto layerValue = [](auto read) {
    return [read]() -> Value {
      DecalsController* dc = DecalsController::instance;
      DecalSystem::DecalLayer* l = dc ? dc->GetCurrentLayer() : nullptr;
      if (!l) return Value{};
      return Value{FieldValue{static_cast<double>(read(*l))}};
    };
  };
  ScriptFields::Register("decalX", layerValue([](DecalSystem::DecalLayer& l) { return l.GetPosition().x; }));
  ScriptFields::Register("decalY", layerValue([](DecalSystem::DecalLayer& l) { return -l.GetPosition().y; }));
  ScriptFields::Register("decalWidth", layerValue([](DecalSystem::DecalLayer& l) { return l.GetWidth(); }));
  ScriptFields::Register("decalHeight", layerValue([](DecalSystem::DecalLayer& l) { return l.GetHeight(); }));
  ScriptFields::Register("decalAngle", layerValue([](DecalSystem::DecalLayer& l) { return l.GetRotation(); }));
  ScriptFields::Register("decalPriced", [] {
    auto* ui = DecalSystem::DecalSystemUI::instance.get();
    return ui ? Value{FieldValue{ui->IsPriced()}} : Value{};
  });
  // carDecal:N: what car N's paint shows in "_DecalTex" ("Decal<N>" its saved design, "DecalTarget"
  // the editor's live picture, a wrap's name, "none"); missing without that car in the scene.
  ScriptFields::Register("carDecal", [](std::string_view car) -> Value {
    const auto k = Parse::Integer(car);
    if (!k) return Value{};
    for (auto* d : Object::FindObjectsOfType<DecalSystem::DecalDesignOnCar>())
      if (d->car == *k && d->paint) {
        auto tex = d->paint->GetTexture("_DecalTex");
        return Value{FieldValue{tex ? (tex->name.empty() ? std::string("unnamed") : tex->name) : std::string("none")}};
      }
    return Value{};
  });
  // designPixels:N: pixels of car N's saved decal texture that are not transparent (0: none).
  ScriptFields::Register("designPixels", [](std::string_view car) -> Value {
    const auto k = Parse::Integer(car);
    if (!k) return Value{};
    auto tex = DecalsController::LoadImage(Paths::PersistentDataPath() + "/Tex/" + std::to_string(*k) + ".png");
    long long n = 0;
    if (tex)
      for (const Color32& c : tex->GetPixels32()) n += c.a > 0;
    return Int(n);
  });
  ScriptFields::Register("designLines", [](std::string_view car) -> Value {
    DecalsController* dc = DecalsController::instance;
    const auto k = Parse::Integer(car);
    if (!dc || !k) return Value{};
    auto text = Files::ReadAll(dc->GetSavePath() + "/" + dc->DesignFileName(static_cast<int>(*k)));
    return Int(text ? DecalSystem::CountLines(*text) : 0);
  });
}
