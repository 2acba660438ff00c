#pragma once
// The UI demo screen: a menu-like screen of panels, texts, fills, a slider, a toggle and buttons,
// brought in by the motion helpers. A test renders it and checks its pixels; the UI benchmark
// draws it.
//
//   top bar      slides down (MoveY), title, level, money
//   two cards    slide in from the sides one after the other (CompleteAnimation)
//                left: a line in each of the six languages; right: a radial timer at a fill
//                amount, a fuel bar (horizontal fill), a sound slider and a toggle
//   bottom bar   slides up (MoveY) with three buttons; the first is held down in the picture
#include <string>
#include <vector>

#include "menu/complete_animation.h"
#include "menu/utils.h"
#include "menu/widgets.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace ui_demo {

inline const Color kBackgroundTop = Color32{14, 22, 44, 255};
inline const Color kBackgroundBottom = Color32{26, 56, 90, 255};
inline const Color kCard = Color32{21, 30, 52, 255};
inline const Color kAccent = Color32{255, 196, 0, 255};
inline const Color kText = Color32{236, 240, 248, 255};
inline const Color kMuted = Color32{140, 160, 192, 255};
inline const Color kTrack = Color32{255, 255, 255, 30};
inline const Color kButton = Color32{44, 58, 92, 255};

// The six lines of the language card, in the settings' order.
inline const std::vector<std::pair<std::string, std::string>>& Lines() {
  static const std::vector<std::pair<std::string, std::string>> lines = {
      {"English", "Drive safely, your passenger is waiting!"},
      {"Türkçe", "Yağmurlu akşam: yolcu İskele'de, ışıkların altında."},
      {"Español", "¡Frena en la señal! El niño espera el taxi."},
      {"Português", "Atenção: o passageiro está à espera na estação."},
      {"Deutsch", "Fahr vorsichtig – die Fahrgäste warten an der Straße."},
      {"Français", "Le passager attend à l'hôtel, au cœur de la cité."},
  };
  return lines;
}

struct Scene {
  Canvas* canvas = nullptr;
  RectTransform* topBar = nullptr;
  RectTransform* bottomBar = nullptr;
  RectTransform* leftCard = nullptr;
  RectTransform* rightCard = nullptr;
  RectTransform* cards = nullptr;  // holds both, with the slide-in
  Button* play = nullptr;
  Button* garage = nullptr;
  Image* timer = nullptr;     // radial fill
  Image* fuel = nullptr;      // horizontal fill
  Slider* sound = nullptr;
  Toggle* tilt = nullptr;
  Text* title = nullptr;
  std::vector<Text*> phrases;  // the six language lines
};

using widgets::Node;
using widgets::Paint;
using widgets::Pinned;
using widgets::Write;

// A card: a soft shadow and a rounded panel filling the rectangle.
inline RectTransform* Card(RectTransform* lane, const std::string& name, const std::shared_ptr<Sprite>& panel,
                           const std::shared_ptr<Sprite>& shadow) {
  RectTransform* card = Node(lane, name);
  card->Stretch();
  RectTransform* s = Node(card, "shadow");
  s->Stretch(-10, -14, -10, -4);
  Paint(s, Color{0, 0, 0, 0.6f}, shadow);
  RectTransform* body = Node(card, "body");
  body->Stretch();
  Paint(body, kCard, panel);
  return card;
}

inline Button* MakeButton(RectTransform* bar, const std::string& label, float x, Color color, Color textColor,
                          const std::shared_ptr<Sprite>& panel) {
  RectTransform* r = Pinned(bar, label, {0.5f, 0.5f}, x, 0, 220, 64);
  Image* image = Paint(r, color, panel);
  auto* button = r->gameObject()->AddComponent<Button>();
  button->targetGraphic = image;
  RectTransform* t = Node(r, "Text");
  t->Stretch();
  Write(t, label, 24, textColor, TextAnchor::MiddleCenter, true);
  return button;
}

// A labelled row of the trip card, `top` canvas units below the card's top edge.
inline RectTransform* Row(RectTransform* card, const std::string& label, float top, const std::string& value = "") {
  RectTransform* row = Node(card, label);
  row->SetAnchorMin({0, 1});
  row->SetAnchorMax({1, 1});
  row->SetPivot({0.5f, 1});
  row->SetAnchoredPosition({0, -top, 0});
  row->SetSizeDelta({-48, 52});
  Write(Pinned(row, "label", {0, 1}, 0, 0, 200, 24), label, 16, kMuted, TextAnchor::MiddleLeft, true);
  if (!value.empty()) Write(Pinned(row, "value", {1, 1}, 0, 0, 120, 24), value, 16, kText, TextAnchor::MiddleRight, true);
  return row;
}

// A flat track along the bottom of a row.
inline RectTransform* Track(RectTransform* row) {
  RectTransform* track = Node(row, "track");
  track->SetAnchorMin({0, 0});
  track->SetAnchorMax({1, 0});
  track->SetPivot({0.5f, 0});
  track->SetAnchoredPosition({0, 6, 0});
  track->SetSizeDelta({0, 10});
  Paint(track, kTrack);
  return track;
}

// Builds the screen on a canvas of reference size 1280 x 720. The panels start at their hidden
// places; Animate brings them in.
inline Scene Build() {
  Scene s;
  auto panel = UIAtlas::Load("ui/panel.png", {20, 20, 20, 20});
  auto shadow = UIAtlas::Load("ui/shadow.png", {28, 28, 28, 28});
  auto disc = UIAtlas::Load("ui/disc.png");

  GameObject* go = GameObject::Create("Demo Canvas");
  auto* scaler = go->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1280, 720};
  scaler->matchWidthOrHeight = 1.f;  // landscape: the height is 720 units on every screen
  s.canvas = go->AddComponent<Canvas>();
  RectTransform* root = s.canvas->rectTransform();
  GameObject::Create("EventSystem")->AddComponent<EventSystem>();

  // Background: a vertical gradient, packed into the UI atlas so that it batches with the panels.
  Texture2D gradient(16, 64, TextureFormat::RGBA32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 16; ++x) gradient.SetPixel(x, y, Color::Lerp(kBackgroundBottom, kBackgroundTop, y / 63.f));
  RectTransform* bg = Node(root, "Background");
  bg->Stretch();
  Paint(bg, Color::white, UIAtlas::Add(gradient, {}, "demo background"))->raycastTarget = false;

  // Top bar, hidden above the screen.
  s.topBar = Node(root, "Top Bar");
  s.topBar->SetAnchorMin({0, 1});
  s.topBar->SetAnchorMax({1, 1});
  s.topBar->SetPivot({0.5f, 1});
  s.topBar->SetSizeDelta({0, 96});
  s.topBar->SetAnchoredPosition({0, 100, 0});
  RectTransform* topPanel = Node(s.topBar, "panel");
  topPanel->Stretch(24, 16, 24, 16);
  Paint(topPanel, Color32{8, 12, 26, 170}, panel);
  Paint(Pinned(topPanel, "badge", {0, 0.5f}, 16, 0, 40, 40), kAccent, disc);
  Write(Pinned(topPanel, "badge letter", {0, 0.5f}, 16, 0, 40, 40), "T", 24, kBackgroundTop, TextAnchor::MiddleCenter,
        true);
  s.title = Write(Pinned(topPanel, "title", {0, 0.5f}, 68, 0, 300, 48), "CITY TAXI", 30, kAccent,
                  TextAnchor::MiddleLeft, true);
  Write(Pinned(topPanel, "level", {0.5f, 0.5f}, 0, 0, 240, 40), "Level 12", 20, kMuted, TextAnchor::MiddleCenter);
  Write(Pinned(topPanel, "money", {1, 0.5f}, -24, 0, 260, 48), "$ 12,450", 26, kText, TextAnchor::MiddleRight, true);

  // The two cards, each in a lane between the bars, waiting off screen for the slide-in.
  RectTransform* cards = s.cards = Node(root, "Cards");
  cards->Stretch();
  RectTransform* leftLane = Node(cards, "Left Lane");
  leftLane->SetAnchorMin({0, 0});
  leftLane->SetAnchorMax({0.6f, 1});
  leftLane->SetSizeDelta({-36, -220});
  leftLane->SetAnchoredPosition({6, 2, 0});  // 24 from the left, 12 from the middle; 108 from the top, 112 from the bottom
  RectTransform* rightLane = Node(cards, "Right Lane");
  rightLane->SetAnchorMin({0.6f, 0});
  rightLane->SetAnchorMax({1, 1});
  rightLane->SetSizeDelta({-36, -220});
  rightLane->SetAnchoredPosition({-6, 2, 0});

  s.leftCard = Card(leftLane, "Languages", panel, shadow);
  Write(Pinned(s.leftCard, "header", {0, 1}, 24, -16, 500, 40), "Say it in six languages", 22, kAccent,
        TextAnchor::MiddleLeft, true);
  RectTransform* list = Node(s.leftCard, "list");
  list->Stretch(24, 14, 24, 64);
  const auto& lines = Lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    RectTransform* row = Node(list, lines[i].first);
    const float n = float(lines.size());
    row->SetAnchorMin({0, 1 - (i + 1) / n});
    row->SetAnchorMax({1, 1 - i / n});
    row->SetSizeDelta({0, 0});
    RectTransform* name = Node(row, "language");
    name->SetAnchorMin({0, 0});
    name->SetAnchorMax({0, 1});
    name->SetPivot({0, 0.5f});
    name->SetSizeDelta({140, 0});
    Write(name, lines[i].first, 15, kMuted, TextAnchor::MiddleLeft, true);
    RectTransform* phrase = Node(row, "phrase");
    phrase->Stretch(140, 0, 0, 0);
    s.phrases.push_back(Write(phrase, lines[i].second, 18, kText, TextAnchor::MiddleLeft));
    if (i + 1 < lines.size()) {
      RectTransform* rule = Node(row, "rule");
      rule->SetAnchorMin({0, 0});
      rule->SetAnchorMax({1, 0});
      rule->SetPivot({0.5f, 0});
      rule->SetSizeDelta({0, 1});
      Paint(rule, Color{1, 1, 1, 0.07f})->raycastTarget = false;
    }
  }

  s.rightCard = Card(rightLane, "Trip", panel, shadow);
  Write(Pinned(s.rightCard, "header", {0, 1}, 24, -16, 300, 40), "Trip", 22, kAccent, TextAnchor::MiddleLeft, true);
  // Radial timer: a ring filled to 35 %, with the seconds in its hole.
  RectTransform* ring = Pinned(s.rightCard, "timer", {0, 1}, 24, -72, 150, 150);
  Paint(ring, kTrack, disc);
  RectTransform* fill = Node(ring, "fill");
  fill->Stretch();
  s.timer = Paint(fill, kAccent, disc);
  s.timer->type = Image::Type::Filled;
  s.timer->fillMethod = Image::FillMethod::Radial360;
  s.timer->fillOrigin = Image::Origin360Top;
  s.timer->fillAmount = 0.35f;
  RectTransform* hole = Node(ring, "hole");
  hole->Stretch(16, 16, 16, 16);
  Paint(hole, kCard, disc);
  Write(Pinned(hole, "seconds", {0.5f, 0.5f}, 0, 8, 100, 48), "35", 38, kText, TextAnchor::MiddleCenter, true);
  Write(Pinned(hole, "unit", {0.5f, 0.5f}, 0, -24, 100, 20), "seconds", 13, kMuted, TextAnchor::MiddleCenter);
  Write(Pinned(s.rightCard, "fare label", {0, 1}, 200, -88, 240, 24), "Fare", 16, kMuted, TextAnchor::MiddleLeft, true);
  Write(Pinned(s.rightCard, "fare", {0, 1}, 200, -112, 240, 48), "$ 38.50", 34, kText, TextAnchor::MiddleLeft, true);
  Write(Pinned(s.rightCard, "pick-up", {0, 1}, 200, -166, 240, 44), "Pick-up at the harbour,\ndrop-off in the old town",
        14, kMuted, TextAnchor::UpperLeft);

  // Fuel: an image filled to 62 % from the left.
  RectTransform* fuelRow = Row(s.rightCard, "Fuel", 250, "62 %");
  RectTransform* fuelTrack = Track(fuelRow);
  RectTransform* fuelFill = Node(fuelTrack, "fill");
  fuelFill->Stretch();
  s.fuel = Paint(fuelFill, kAccent);
  s.fuel->type = Image::Type::Filled;
  s.fuel->fillMethod = Image::FillMethod::Horizontal;
  s.fuel->fillOrigin = Image::Left;
  s.fuel->fillAmount = 0.62f;

  // Sound: a slider at 0.65 with a round handle.
  RectTransform* soundRow = Row(s.rightCard, "Sound", 322);
  RectTransform* soundTrack = Track(soundRow);
  RectTransform* soundFill = Node(soundTrack, "fill");
  soundFill->SetSizeDelta({0, 0});
  Paint(soundFill, kAccent);
  RectTransform* handleArea = Node(soundTrack, "handle area");
  handleArea->Stretch();
  RectTransform* handle = Node(handleArea, "handle");
  handle->SetSizeDelta({26, 16});  // the slider stretches it over the track's 10: a 26 x 26 disc
  Paint(handle, kText, disc);
  s.sound = soundTrack->gameObject()->AddComponent<Slider>();
  s.sound->fillRect = soundFill;
  s.sound->handleRect = handle;
  s.sound->SetValueWithoutNotify(0.65f);

  // Tilt steering: a toggle whose check mark is a glyph.
  RectTransform* tiltRow = Row(s.rightCard, "Tilt steering", 394);
  RectTransform* box = Pinned(tiltRow, "box", {1, 1}, 0, 3, 30, 30);  // level with the label
  Paint(box, kTrack, panel, 2.f);
  RectTransform* check = Node(box, "check");
  check->Stretch();
  Text* mark = Write(check, "\u2714", 20, kAccent, TextAnchor::MiddleCenter, true);
  s.tilt = box->gameObject()->AddComponent<Toggle>();
  s.tilt->graphic = mark;

  // Bottom bar, hidden below the screen.
  s.bottomBar = Node(root, "Main Buttons");
  s.bottomBar->SetAnchorMin({0, 0});
  s.bottomBar->SetAnchorMax({1, 0});
  s.bottomBar->SetPivot({0.5f, 0});
  s.bottomBar->SetSizeDelta({0, 100});
  s.bottomBar->SetAnchoredPosition({0, -100, 0});
  s.play = MakeButton(s.bottomBar, "PLAY", -244, kAccent, kBackgroundTop, panel);
  s.garage = MakeButton(s.bottomBar, "GARAGE", 0, kButton, kText, panel);
  MakeButton(s.bottomBar, "SETTINGS", 244, kButton, kText, panel);

  // Off screen until the slide-in.
  for (RectTransform* card : {s.leftCard, s.rightCard}) {
    card->SetAnchoredPosition({card == s.leftCard ? -1400.f : 1400.f, 0, 0});
    card->gameObject()->SetActive(false);
  }
  cards->gameObject()->SetActive(false);
  auto* slide = cards->gameObject()->AddComponent<Tarvello::CompleteAnimation>();
  slide->slidingObjects = {s.leftCard, s.rightCard};
  return s;
}

// Brings the panels in: bars at once (0.2 s), cards from 0.8 s (the left one arrives at 1.1 s,
// the right one at 1.4 s).
inline void Animate(Scene& s) {
  Tarvello::Utils::MoveY(s.topBar, 0);
  Tarvello::Utils::MoveY(s.bottomBar, 0);
  s.cards->gameObject()->SetActive(true);
}

}  // namespace ui_demo
