#pragma once
// Small builders for the scenes' UI: pinned rectangles, painted panels, texts (plain or
// localized) and buttons bound to a callback.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ui.h"

namespace widgets {

// The game's UI colours.
inline const Color kPanel = Color32{21, 30, 52, 240};
inline const Color kAccent = Color32{255, 196, 0, 255};
inline const Color kText = Color32{236, 240, 248, 255};
inline const Color kMuted = Color32{150, 168, 198, 255};
inline const Color kButton = Color32{44, 58, 92, 255};
inline const Color kGood = Color32{80, 200, 120, 255};
inline const Color kBad = Color32{232, 72, 72, 255};

// The shared rounded panel sprite (9-sliced).
std::shared_ptr<Sprite> PanelSprite();
std::shared_ptr<Sprite> DiscSprite();

// A screen-overlay canvas scaled from a 1280 x 720 reference, matching the height.
Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0);
RectTransform* Node(RectTransform* parent, const std::string& name);
// A rectangle pinned at `anchor` (also its pivot) at offset (x, y) with size (w, h).
RectTransform* Pinned(RectTransform* parent, const std::string& name, Vector2 anchor, float x, float y, float w,
                      float h);
// ppu scales a sliced sprite's borders (pixels per canvas unit multiplier).
Image* Paint(RectTransform* r, Color color, std::shared_ptr<Sprite> sprite = nullptr, float ppu = 1.f);
Text* Write(RectTransform* r, const std::string& s, int size, Color color, TextAnchor align, bool bold = false);
// A text that follows the language: `key` is looked up in the localization tables.
Text* WriteKey(RectTransform* r, const std::string& key, int size, Color color, TextAnchor align, bool bold = false);
// A sprite from content (a path under content/), fitted in the rectangle.
Image* Picture(RectTransform* r, const std::string& contentPath, Color tint = Color::white);
// A panel button with a localized label.
Button* MakeButton(RectTransform* parent, const std::string& name, const std::string& labelKey, Vector2 anchor,
                   float x, float y, float w, float h, Color color, std::function<void()> onClick);

// A panel button with an icon above its localized label (no label when labelKey is empty).
Button* MakeIconButton(RectTransform* parent, const std::string& name, const std::string& iconPath,
                       const std::string& labelKey, Vector2 anchor, float x, float y, float w, float h, Color color,
                       std::function<void()> onClick);

}  // namespace widgets
