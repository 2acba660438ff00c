#pragma once
// Visible UI widgets: the Graphic base and the two image kinds. A graphic draws its rectangle
// (the RectTransform on its object) on the canvas above it.
#include <memory>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/ui/rect_transform.h"

class Canvas;

// Geometry a graphic hands to the overlay: quads in the graphic's local space, one texture.
struct UIMesh {
  std::vector<UIVertex> vertices;  // local positions; 4 per quad: bottom-left, top-left, top-right, bottom-right
  const Texture* texture = nullptr;  // nullptr: the shared UI atlas
  bool alphaOnly = false;            // texture is the glyph atlas
  // A graphic drawn with more textures: from each run's first vertex on, its texture.
  struct Run {
    size_t begin;
    const Texture* texture;
  };
  std::vector<Run> runs;

  void AddQuad(const Vector2 pos[4], const Vector2 uv[4], Color32 color);
  void AddRect(const Rect& r, const Rect& uv, Color32 color);
  // The quads added from now on take `t` (nullptr: the UI atlas).
  void UseTexture(const Texture* t);
};

// What a graphic is drawn with: its local rectangle and how it lands on the screen.
struct UIDrawContext {
  Rect rect;            // the graphic's rectangle, local
  Matrix4x4 world;      // local to screen pixels
  float canvasScale = 1.f;  // screen pixels per canvas unit
};

class Graphic : public Component {
 public:
  Color color = Color::white;
  // Whether the graphic takes pointer events (and hides what is behind it from them).
  bool raycastTarget = true;

  RectTransform* rectTransform() const { return RectTransform::Of(gameObject()); }
  // The nearest canvas above (or on) this object.
  Canvas* canvas() const;

  // A state colour multiplied into color when drawn (a button's tint); white by default.
  void SetStateTint(Color tint) { stateTint_ = tint; }
  Color stateTint() const { return stateTint_; }
  // color times the state tint, as it is drawn.
  Color drawColor() const { return color * stateTint_; }

  // Whether a screen point falls on the graphic as the layout placed it.
  virtual bool Raycast(Vector2 screen, const UIDrawContext& ctx) const;
  // Layout work before geometry (text layout), so that every atlas is complete before drawing.
  virtual void Prepare(const UIDrawContext& /*ctx*/) {}
  // Appends the graphic's quads in local space.
  virtual void Populate(UIMesh& mesh, const UIDrawContext& ctx) = 0;

 protected:
  void Awake() override { RectTransform::Of(gameObject()); }

 private:
  Color stateTint_ = Color::white;
};

// A sprite (or plain colour) in the rectangle: stretched, nine-sliced by the sprite's border, or
// filled up to fillAmount.
class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // fillOrigin values per method.
  enum OriginHorizontal { Left = 0, Right = 1 };
  enum OriginVertical { Bottom = 0, Top = 1 };
  enum Origin360 { Origin360Bottom = 0, Origin360Right = 1, Origin360Top = 2, Origin360Left = 3 };

  std::shared_ptr<Sprite> sprite;  // nullptr: plain colour
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  float fillAmount = 1.f;     // 0..1
  bool fillClockwise = true;  // radial fills
  bool fillCenter = true;     // sliced: draw the middle
  bool preserveAspect = false;  // simple and filled: fit the sprite's aspect inside the rectangle
  float pixelsPerUnitMultiplier = 1.f;  // sliced: canvas units per border pixel is 1 / this

  void Populate(UIMesh& mesh, const UIDrawContext& ctx) override;

 private:
  void PopulateSliced(UIMesh& mesh, const Rect& r, const Rect& uv, Color32 c) const;
  void PopulateFilled(UIMesh& mesh, const Rect& r, const Rect& uv, Color32 c) const;
};

// Any texture, a render texture too, in the rectangle.
class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;  // nullptr: plain colour
  Rect uvRect{0, 0, 1, 1};

  void Populate(UIMesh& mesh, const UIDrawContext& ctx) override;
};
