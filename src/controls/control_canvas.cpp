/*
 * Builds the driving panel as one tree of interface objects under a new canvas and hands back
 * pointers to its main parts. Small helpers pin a rectangle to a corner, put a picture on it and
 * make it pressable, and Bind then ties finger events to named operations of ControlUI. Pictures
 * and rectangles come first, since ControlUI needs references to them and the bindings need
 * ControlUI. The gear and camera buttons act on a click instead, and a small component keeps the
 * gear picture matched to the panel's state.
 */
#include "controls/control_canvas.h"

#include <string>

namespace {

constexpr const char* kArt = "ui/controls/";

std::shared_ptr<Sprite> Art(const std::string& name) { return UIAtlas::Load(kArt + name + ".png"); }

// Anchors and pivot share one corner, so the position is the gap between that corner of the parent
// and the same corner of the rectangle. From a right or top corner, inward offsets are therefore
// negative: the brake at x -116 with width 112 covers 116 to 228 units from the right edge.
RectTransform* Pinned(RectTransform* parent, const std::string& name, Vector2 corner, Vector2 position, Vector2 size) {
  RectTransform* r = RectTransform::Create(name, parent);
  r->SetAnchorsAndPivot(corner);
  r->SetAnchoredPosition({position.x, position.y, 0});
  r->SetSizeDelta(size);
  return r;
}

Image* Picture(RectTransform* r, std::shared_ptr<Sprite> sprite) {
  auto* image = r->gameObject()->AddComponent<Image>();
  image->sprite = std::move(sprite);
  image->preserveAspect = true;
  return image;
}

// A button that darkens while pressed; its operations are bound separately.
Button* Pressable(Image* image) {
  auto* button = image->gameObject()->AddComponent<Button>();
  button->targetGraphic = image;
  button->colors.pressedColor = Color{0.72f, 0.72f, 0.72f, 1.f};
  button->colors.highlightedColor = Color::white;
  return button;
}

// Calls the panel's operation `op` when a finger goes down, and `op` + "Off" when it comes up
// (wherever it is by then) unless `release` is false.
void Bind(GameObject* go, ControlUI* panel, const std::string& op, bool release = true) {
  // An object that already has a trigger keeps it and gains another handler.
  auto* trigger = go->GetComponent<EventTrigger>();
  if (!trigger) trigger = go->AddComponent<EventTrigger>();
  Ref<ControlUI> target = panel;
  trigger->Add(EventTriggerType::PointerDown, [target, op](PointerEventData&) {
    if (target) target->CallAction(op);
  });
  if (!release) return;
  // The release name is put together once here, so "Gas" calls "GasOff". An operation bound with
  // release on needs that second name registered in ControlUI.
  trigger->Add(EventTriggerType::PointerUp, [target, off = op + "Off"](PointerEventData&) {
    if (target) target->CallAction(off);
  });
}

// Shows the selected gear on the selector, whoever changed it (a tap or a key).
class GearIndicator : public Component {
 public:
  Ref<Image> image;
  std::shared_ptr<Sprite> forward, reverse;

 protected:
  void LateUpdate() override {
    // Read each frame instead of being told, so no operation that changes the gear has to know
    // about the picture. While there is no live panel the last sprite stays.
    if (image && ControlUI::instance) image->sprite = ControlUI::instance->gear ? reverse : forward;
  }
};

}  // namespace

ControlCanvas ControlCanvas::Build(int sortingOrder) {
  Engine& engine = Engine::Current();
  engine.BeginConstruction();
  ControlCanvas c;

  GameObject* go = GameObject::Create("Control Canvas");
  auto* scaler = go->AddComponent<CanvasScaler>();
  scaler->referenceResolution = kReferenceResolution;
  // Only the height sets the scale: a 2400 by 1080 screen gives scale 2 and a canvas of 1200 by
  // 540 units.
  scaler->matchWidthOrHeight = 1.f;  // landscape phones differ in width; thumbs reach by height
  c.canvas = go->AddComponent<Canvas>();
  c.canvas->sortingOrder = sortingOrder;
  RectTransform* root = c.canvas->rectTransform();
  if (!Object::FindObjectOfType<EventSystem>(true)) GameObject::Create("EventSystem")->AddComponent<EventSystem>();

  // Behind everything: the surface that turns drags into camera orbits.
  RectTransform* surface = RectTransform::Create("Camera Drag", root);
  surface->Stretch();
  // Fully transparent, yet it gives the surface a graphic for touches to land on.
  surface->gameObject()->AddComponent<Image>()->color = Color::clear;
  c.drag = surface->gameObject()->AddComponent<MobileDrag>();

  // Steering widgets, one shown at a time.
  RectTransform* steering = Pinned(root, "Steering", {0, 0}, {30, 24}, {236, 236});
  // The wheel image is a child so that it can turn while the parent that ControlUI shows and hides
  // stays still.
  RectTransform* wheel = RectTransform::Create("Wheel", steering);
  wheel->Stretch();
  c.steering = steering->gameObject()->AddComponent<Steering>();
  // Steering reads this in its Start to find the rectangle and attach its pointer handlers, so it
  // has to be set by then.
  c.steering->UI_Element = Picture(wheel, Art("wheel"));

  RectTransform* arrows = RectTransform::Create("Arrow", root);
  arrows->Stretch();
  c.arrows = arrows->gameObject()->AddComponent<ArrowControl>();
  Image* left = Picture(Pinned(arrows, "Left", {0, 0}, {24, 24}, {124, 124}), Art("arrow_left"));
  Image* right = Picture(Pinned(arrows, "Right", {0, 0}, {164, 24}, {124, 124}), Art("arrow_right"));
  Pressable(left);
  Pressable(right);

  RectTransform* tilt = RectTransform::Create("Tilt", root);
  tilt->Stretch();
  c.tilt = tilt->gameObject()->AddComponent<TiltControl>();

  // Pedals and handbrake; ControlUI moves them for the scheme.
  Image* brake = Picture(Pinned(root, "Brake", {1, 0}, {-116, 0}, {112, 118}), Art("brake"));
  Image* gas = Picture(Pinned(root, "Gas", {1, 0}, {0, 0}, {112, 156}), Art("gas"));
  Image* handbrake = Picture(Pinned(root, "Handbrake", {1, 0}, {-122, 145}, {96, 72}), Art("handbrake"));
  Pressable(brake);
  Pressable(gas);
  Pressable(handbrake);

  // Gear selector and horn stacked above the gas; camera and reset in the top-left corner.
  Image* gear = Picture(Pinned(root, "Gear", {1, 0}, {-14, 160}, {84, 116}), Art("gear_d"));
  c.gear = Pressable(gear);
  auto* indicator = gear->gameObject()->AddComponent<GearIndicator>();
  indicator->image = gear;
  indicator->forward = gear->sprite;
  indicator->reverse = Art("gear_r");
  Image* horn = Picture(Pinned(root, "Horn", {1, 0}, {-18, 286}, {76, 76}), Art("horn"));
  Pressable(horn);
  Image* reset = Picture(Pinned(root, "Reset", {0, 1}, {88, -16}, {64, 64}), Art("reset"));
  Pressable(reset);
  Image* camera = Picture(Pinned(root, "Camera", {0, 1}, {16, -16}, {64, 64}), Art("camera"));
  c.camera = Pressable(camera);

  c.controls = go->AddComponent<ControlUI>();
  ControlUI* ui = c.controls;
  // The panel's layout skips a null reference, so a widget left out here would be neither switched
  // nor pinned.
  ui->steering = steering->gameObject();
  ui->arrow = arrows->gameObject();
  ui->tilt = tilt->gameObject();
  ui->gas = gas->rectTransform();
  ui->brake = brake->rectTransform();
  ui->handbrake = handbrake->rectTransform();

  Bind(gas->gameObject(), ui, "Gas");
  Bind(brake->gameObject(), ui, "Brake");
  Bind(handbrake->gameObject(), ui, "Handbrake");
  Bind(left->gameObject(), ui, "ArrowLeft");
  Bind(right->gameObject(), ui, "ArrowRight");
  // Horn and reset act on the press alone; ControlUI registers no "Off" operation for them.
  Bind(horn->gameObject(), ui, "Horn", false);
  Bind(reset->gameObject(), ui, "ResetCar", false);
  Ref<ControlUI> panel = ui;
  c.gear->onClick.AddListener([panel] {
    // Chosen from the gear at the moment of the click: from forward (false) it calls "GearD",
    // which sets true, and the next click calls "GearR", which sets false.
    if (panel) panel->CallAction(panel->gear ? "GearR" : "GearD");
  });
  Ref<MobileDrag> drag = c.drag;
  c.camera->onClick.AddListener([drag] {
    if (drag) drag->NextCam();
  });

  engine.EndConstruction();
  return c;
}
