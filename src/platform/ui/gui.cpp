/*
 * Answers button calls at once from the tracked touches and queues what each call should look
 * like. SyncOverlay later turns the queue into pooled Image and Text objects under one canvas,
 * then empties it. Both halves meet in the single State, so a button must be asked for again
 * before each SyncOverlay to stay visible.
 */
#include "platform/ui/gui.h"

#include <map>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_overlay.h"

namespace {

// One Button call, kept until SyncOverlay. Text and skin are held by value because the caller's
// may be gone by then.
struct Command {
  Rect rect;
  std::string text;
  GUISkin skin;
  bool pressed;
};

struct Item {
  Ref<GameObject> root;
  Ref<Image> image;
  Ref<Text> text;
};

struct State {
  Ref<Canvas> canvas;
  std::vector<Item> pool;
  std::vector<Command> commands;
  std::map<int, Vector2> presses;  // where each finger went down, GUI space
  int trackedFrame = -1;
  bool systemAdded = false;
};

State& S() {
  static State state;
  return state;
}

// A reset also clears systemAdded, so the next Button call registers Track with the engine again.
const bool g_resetHook = [] {
  Engine::AddResetHook([] { S() = State{}; });
  return true;
}();

// Screen points are y-up; GUI rectangles y-down from the top edge.
Vector2 ToGui(Vector2 p) { return {p.x, float(Screen::height) - p.y}; }

void Track() {
  State& s = S();
  // Both the frame-start system and every Button call come here; only the first in a frame does
  // the work.
  if (s.trackedFrame == Time::frameCount) return;
  s.trackedFrame = Time::frameCount;
  // Rebuilding the map drops fingers no longer reported. A finger whose start was not seen stays
  // out, so it cannot click.
  std::map<int, Vector2> still;
  for (const Touch& t : Input::touches()) {
    if (t.phase == TouchPhase::Began)
      still[t.fingerId] = ToGui(t.position);
    else if (auto it = s.presses.find(t.fingerId); it != s.presses.end())
      still[t.fingerId] = it->second;
  }
  s.presses = std::move(still);
}

Item MakeItem(Canvas* canvas) {
  RectTransform* rt = RectTransform::Create("GUI Button", canvas->rectTransform());
  // With anchors and pivot in the top-left corner, a GUI position needs only its y negated.
  rt->SetAnchorMin({0, 1});
  rt->SetAnchorMax({0, 1});
  rt->SetPivot({0, 1});
  auto* image = rt->gameObject()->AddComponent<Image>();
  // Clicks are worked out from the touches in Button, so the image stays out of pointer events.
  image->raycastTarget = false;
  RectTransform* label = RectTransform::Create("Text", rt);
  label->Stretch(4, 2, 4, 2);
  auto* text = label->gameObject()->AddComponent<Text>();
  return {rt->gameObject(), image, text};
}

}  // namespace

bool GUI::Button(const Rect& position, std::string_view text) {
  static const GUISkin builtIn;
  return Button(position, text, skin ? *skin : builtIn);
}

bool GUI::Button(const Rect& position, std::string_view text, const GUISkin& buttonSkin) {
  (void)g_resetHook;
  State& s = S();
  if (!s.systemAdded && Engine::HasCurrent()) {
    // Presses are seen even in frames in which no button is asked for.
    s.systemAdded = true;
    Engine::Current().AddSystem(Engine::Stage::FrameStart, Track, 10);
    UIOverlay::Install();
  }
  // Needed even with the system installed, since the first call may come after this frame's start
  // has passed.
  Track();
  bool clicked = false, pressed = false;
  for (const Touch& t : Input::touches()) {
    auto it = s.presses.find(t.fingerId);
    // The finger must have gone down inside and still be inside. On a screen 600 high, a touch at
    // y 560 is at GUI y 40, within a button spanning 30 to 60.
    if (it == s.presses.end() || !position.Contains(it->second) || !position.Contains(ToGui(t.position))) continue;
    if (t.phase == TouchPhase::Ended)
      clicked = true;
    else if (t.phase != TouchPhase::Canceled)
      pressed = true;
  }
  s.commands.push_back({position, std::string(text), buttonSkin, pressed});
  return clicked;
}

void GUI::SyncOverlay() {
  State& s = S();
  // Until the first button no canvas is made; a filled pool still has to go on, to be hidden.
  if (s.commands.empty() && s.pool.empty()) return;
  if (!s.canvas) {
    GameObject* go = GameObject::Create("GUI");
    Object::DontDestroyOnLoad(go);
    auto* scaler = go->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    s.canvas = go->AddComponent<Canvas>();
    s.canvas->sortingOrder = 32767;  // over every canvas of the game
    // The pooled items belonged to the canvas that is gone.
    s.pool.clear();
  }
  for (size_t i = 0; i < s.commands.size(); ++i) {
    if (i == s.pool.size()) s.pool.push_back(MakeItem(s.canvas));
    Item& item = s.pool[i];
    // Parts destroyed from outside are replaced by a new item.
    if (!item.root || !item.image || !item.text) {
      item = MakeItem(s.canvas);
    }
    const Command& c = s.commands[i];
    item.root->SetActive(true);
    RectTransform* rt = item.image->rectTransform();
    rt->SetAnchoredPosition({c.rect.x, -c.rect.y, 0.f});
    rt->SetSizeDelta({c.rect.width, c.rect.height});
    item.image->sprite = c.skin.background;
    item.image->type = c.skin.background && c.skin.background->border.x > 0 ? Image::Type::Sliced : Image::Type::Simple;
    item.image->color = c.pressed ? c.skin.pressedColor : c.skin.normalColor;
    item.text->text = c.text;
    item.text->fontSize = c.skin.fontSize;
    item.text->fontStyle = c.skin.bold ? FontStyle::Bold : FontStyle::Normal;
    item.text->alignment = c.skin.alignment;
    item.text->color = c.skin.textColor;
  }
  // Surplus items are hidden, not destroyed: after five buttons, a frame with three deactivates
  // the last two for reuse.
  for (size_t i = s.commands.size(); i < s.pool.size(); ++i)
    if (s.pool[i].root) s.pool[i].root->SetActive(false);
  s.commands.clear();
}
