#pragma once
// The minimap: items (icons that follow scene objects), cameras that draw a top-down map around
// their object, the renderer that shows one camera's picture in a view on the UI, highlight lists
// and a compass.
//
// Drawing is cheap on purpose: the streets are static, so the map is a texture painted once
// (MinimapRenderer::mapTexture over mapArea); a camera's picture is that texture as one rotated,
// cropped quad with the route and the item icons on top, a handful of 2D quads instead of a 3D
// pass. A MinimapView puts the picture straight into the UI pass, so the small map costs no pass of
// its own; a camera with a render target draws into it at Stage::Render order 50 (after the 3D
// cameras, before the UI that shows it), for a raw image, and only when the picture changed.
// Map sizes are in world metres; the map's up is +Z (north) unless a camera turns with its object.
#include <memory>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

class MinimapItem;

// A list of items with the operations highlight lists need; destroyed items drop out by themselves.
class MinimapItemList {
 public:
  // Position of the item in the list, -1 when absent.
  int IndexOf(const MinimapItem* item) const;
  bool Contains(const MinimapItem* item) const { return IndexOf(item) >= 0; }
  void Add(MinimapItem* item);
  void Remove(const MinimapItem* item);
  // The live items, in the order they were added.
  std::vector<MinimapItem*> Items() const;
  int Count() const { return static_cast<int>(Items().size()); }

 private:
  std::vector<Ref<MinimapItem>> items_;
};

enum class MinimapIcon { Disc, Arrow, Square };

// An icon on the map at its object's position.
class MinimapItem : public Component {
 public:
  // Size on the map in metres: x across, z along the object's heading (y is kept for scaling
  // all three alike).
  Vector3 size{5.f, 5.f, 5.f};
  Color color = Color::white;
  MinimapIcon icon = MinimapIcon::Disc;
  bool rotateWithObject = false;  // the icon turns with the object's heading (arrows)
  int order = 0;                  // higher draws on top

  // Every active and enabled item: the package's global list.
  static const std::vector<MinimapItem*>& All();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// A top-down view centred on its object, drawn each frame into renderTarget while enabled and
// active. viewSize metres fit the target's height.
class MinimapCamera : public Component {
 public:
  float viewSize = 160.f;
  bool rotateWithObject = true;  // the object's heading points up
  std::shared_ptr<RenderTexture> renderTarget;

  static const std::vector<MinimapCamera*>& All();

  // Draws into renderTarget (the frame's system calls this for every enabled camera), unless the
  // picture is the one the target holds: no quad of it moved by a quarter of a pixel.
  void Draw() const;
  // How many times the target was drawn.
  int draws() const { return draws_; }
  // Where a world point lands in the target, in pixels from its bottom-left corner; in a picture
  // of `size` pixels.
  Vector2 WorldToMap(Vector3 world) const;
  Vector2 WorldToMap(Vector3 world, Vector2 size) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct DrawnQuad {
    const Texture* texture;
    UIVertex v[4];
  };
  mutable std::vector<DrawnQuad> drawn_;  // the picture in the target
  mutable const RenderTexture* drawnInto_ = nullptr;
  mutable int draws_ = 0;
};

// A camera's picture in the view's rectangle, drawn with the rest of the UI and clipped to the
// rectangle (the view puts a RectMask2D on its object); nothing while the camera is disabled or
// inactive.
class MinimapView : public Graphic {
 public:
  Ref<MinimapCamera> camera;

  void Populate(UIMesh& mesh, const UIDrawContext& ctx) override;

 protected:
  void Awake() override;
};

// The level's one renderer: the map picture, the camera whose picture the small map shows, the
// highlighted items and the route.
class MinimapRenderer : public Component {
 public:
  static inline Ref<MinimapRenderer> instance;

  Ref<MinimapCamera> cameraToShow;
  MinimapItemList itemsToHighlight;  // drawn with a ring, on top
  Ref<MinimapView> display;          // shows cameraToShow's picture; none: nothing is shown

  std::shared_ptr<Texture2D> mapTexture;  // the static streets; its edge pixels fill beyond mapArea
  Rect mapArea;                            // world x and z the texture covers (x, y = min x, min z)
  Color background{0.1f, 0.11f, 0.13f, 1.f};  // without a map texture
  std::vector<Vector3> route;                  // a line on every map, world points in order
  Color routeColor{0.2f, 0.65f, 1.f, 1.f};
  float routeWidth = 5.f;                      // metres
  Color highlightColor{1.f, 0.85f, 0.1f, 1.f};

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;
};

// Points at highlighted items that lie beyond a camera's view: an arrow at the map's edge.
class MinimapCompass : public Component {
 public:
  static inline Ref<MinimapCompass> instance;
  MinimapItemList itemsToHighlight;

 protected:
  void Awake() override;
  void OnDestroy() override;
};
