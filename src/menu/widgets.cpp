/*
 * Builds UI objects in code from a few layers. A rectangle comes first, then a graphic or text
 * component is added to its object, and the button builders combine both and hook up a callback.
 * Each builder returns the component or rectangle it made, so a caller can go on adjusting it.
 * Nothing is kept here between calls; the new objects hang under the parent that was passed in.
 */
#include "menu/widgets.h"

namespace widgets {

// The 20-unit borders are what make Paint choose the sliced type, so panels stretch without
// distorting their corners.
std::shared_ptr<Sprite> PanelSprite() { return UIAtlas::Load("ui/panel.png", {20, 20, 20, 20}); }
std::shared_ptr<Sprite> DiscSprite() { return UIAtlas::Load("ui/disc.png"); }

// The width in units follows the screen's shape: 1920 x 1080 gives a scale of 1.5 and 1280 units,
// 2400 x 1080 gives 1600.
Canvas* MakeCanvas(const std::string& name, int sortingOrder) {
  GameObject* go = GameObject::Create(name);
  auto* scaler = go->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1280, 720};
  scaler->matchWidthOrHeight = 1.f;  // landscape: 720 units high on every screen
  auto* canvas = go->AddComponent<Canvas>();
  canvas->sortingOrder = sortingOrder;
  return canvas;
}

RectTransform* Node(RectTransform* parent, const std::string& name) { return RectTransform::Create(name, parent); }

RectTransform* Pinned(RectTransform* parent, const std::string& name, Vector2 anchor, float x, float y, float w,
                      float h) {
  RectTransform* r = Node(parent, name);
  // Anchor and pivot coincide, so x and y measure from the matching corner: anchor (1, 1) with x =
  // -20 leaves 20 units between the right edges.
  r->SetAnchorsAndPivot(anchor);
  r->SetAnchoredPosition({x, y, 0});
  r->SetSizeDelta({w, h});
  return r;
}

Image* Paint(RectTransform* r, Color color, std::shared_ptr<Sprite> sprite, float ppu) {
  auto* image = r->gameObject()->AddComponent<Image>();
  image->color = color;
  image->sprite = std::move(sprite);
  // Tests image->sprite, because the parameter was moved from above. No sprite at all gives a
  // plain coloured rectangle.
  image->type = image->sprite && image->sprite->border.x > 0 ? Image::Type::Sliced : Image::Type::Simple;
  image->pixelsPerUnitMultiplier = ppu;
  return image;
}

Text* Write(RectTransform* r, const std::string& s, int size, Color color, TextAnchor align, bool bold) {
  auto* text = r->gameObject()->AddComponent<Text>();
  text->text = s;
  text->fontSize = size;
  text->color = color;
  text->alignment = align;
  text->fontStyle = bold ? FontStyle::Bold : FontStyle::Normal;
  // Keeps the text out of hit testing, so a label never takes the click meant for the button under
  // it.
  text->raycastTarget = false;
  return text;
}

Text* WriteKey(RectTransform* r, const std::string& key, int size, Color color, TextAnchor align, bool bold) {
  Text* text = Write(r, "", size, color, align, bold);
  r->gameObject()->AddComponent<LocalizedText>()->key = key;
  return text;
}

Button* MakeButton(RectTransform* parent, const std::string& name, const std::string& labelKey, Vector2 anchor,
                   float x, float y, float w, float h, Color color, std::function<void()> onClick) {
  RectTransform* r = Pinned(parent, name, anchor, x, y, w, h);
  Image* image = Paint(r, color, PanelSprite());
  auto* button = r->gameObject()->AddComponent<Button>();
  button->targetGraphic = image;
  // An empty callback is not added, since calling an empty std::function throws.
  if (onClick) button->onClick.AddListener(std::move(onClick));
  RectTransform* label = Node(r, "Text");
  label->Stretch();
  WriteKey(label, labelKey, 22, kText, TextAnchor::MiddleCenter, true);
  return button;
}

Image* Picture(RectTransform* r, const std::string& contentPath, Color tint) {
  Image* image = Paint(r, tint, UIAtlas::Load(contentPath));
  // Set after Paint, which would slice a sprite that has borders.
  image->type = Image::Type::Simple;
  image->preserveAspect = true;
  image->raycastTarget = false;
  return image;
}

Button* MakeIconButton(RectTransform* parent, const std::string& name, const std::string& iconPath,
                       const std::string& labelKey, Vector2 anchor, float x, float y, float w, float h, Color color,
                       std::function<void()> onClick) {
  RectTransform* r = Pinned(parent, name, anchor, x, y, w, h);
  Image* image = Paint(r, color, PanelSprite());
  auto* button = r->gameObject()->AddComponent<Button>();
  button->targetGraphic = image;
  if (onClick) button->onClick.AddListener(std::move(onClick));
  const bool labelled = !labelKey.empty();
  RectTransform* icon = Node(r, "Icon");
  // For h = 100 the second inset is 36 with a label and 10 without; the label box below is 34 high
  // and starts 4 above the bottom edge.
  icon->Stretch(10, labelled ? h * 0.36f : 10, 10, 8);
  Picture(icon, iconPath);
  if (labelled) {
    RectTransform* label = Node(r, "Text");
    label->SetAnchorMin({0, 0});
    label->SetAnchorMax({1, 0});
    label->SetPivot({0.5f, 0});
    label->SetAnchoredPosition({0, 4, 0});
    // With anchors across the full width, -16 means 8 units free on each side.
    label->SetSizeDelta({-16, h * 0.34f});
    Text* text = WriteKey(label, labelKey, 19, kText, TextAnchor::MiddleCenter, true);
    // One line that shrinks: a long word ("Inclinaison") is not broken between letters.
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    text->resizeTextForBestFit = true;
    text->resizeTextMinSize = 10;
    text->resizeTextMaxSize = 19;
  }
  return button;
}

}  // namespace widgets
