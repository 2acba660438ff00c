#pragma once
// Places the active children of a rectangle in a column, a row or a grid (task rows, thumbnail
// grids): every frame before drawing, or at once with SetLayout. Children are pinned to the
// group's top-left corner; their sizes are their own unless the group controls them.
#include "platform/core/core.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;  // where the block sits in the padded area

  // Places the children now.
  virtual void SetLayout() = 0;

 protected:
  void LateUpdate() override { SetLayout(); }
  // The active children's rectangles, in sibling order.
  std::vector<RectTransform*> Children() const;
  // Puts a child's rectangle at (x, y) from the group's top-left corner (y down), size (w, h).
  static void Put(RectTransform* child, float x, float y, float w, float h);
};

// A column (Vertical) or a row (Horizontal) with `spacing` between children; childControl*
// stretches the children across the other axis.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childControlWidth = false;   // vertical: children take the padded width
  bool childControlHeight = false;  // horizontal: children take the padded height

  void SetLayout() override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  bool vertical_;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

// Cells of cellSize, left to right and then down, `constraintCount` per row (0: as many as fit).
class GridLayoutGroup : public LayoutGroup {
 public:
  Vector2 cellSize{100, 100};
  Vector2 spacing;
  int constraintCount = 0;

  void SetLayout() override;
};
