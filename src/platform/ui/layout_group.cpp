/*
 * Computes child positions in a y-down space from the group's top-left corner and writes them
 * through Put. The layouts measure the padded area, align the whole block of children in it, then
 * step from child to child. Children's own sizes are read from their current rectangles, so those
 * must be set before SetLayout runs.
 */
#include "platform/ui/layout_group.h"

#include <algorithm>
#include <cmath>

std::vector<RectTransform*> LayoutGroup::Children() const {
  std::vector<RectTransform*> out;
  const Transform* t = transform();
  for (int i = 0; i < t->childCount(); ++i) {
    GameObject* go = t->GetChild(i)->gameObject();
    // Only the child's own active flag counts, not that of its parents.
    if (!go->activeSelf()) continue;
    if (auto* r = go->GetComponent<RectTransform>()) out.push_back(r);
  }
  return out;
}

void LayoutGroup::Put(RectTransform* child, float x, float y, float w, float h) {
  const Vector2 pivot = child->pivot();
  child->SetAnchorMin({0, 1});
  child->SetAnchorMax({0, 1});
  // Both anchors share one point, so the size delta is the size itself.
  child->SetSizeDelta({w, h});
  const float z = child->anchoredPosition().z;
  // The anchored position is that of the pivot, y up. A centred pivot with x 10, y 20 and size 100
  // by 40 gives (60, -40).
  child->SetAnchoredPosition({x + pivot.x * w, -(y + (1.f - pivot.y) * h), z});
}

namespace {

// Offset of a block of `used` in `room` for an alignment column (0, 1, 2) or row.
float Align(int slot, float room, float used) { return slot == 0 ? 0.f : slot == 1 ? (room - used) * 0.5f : room - used; }

}  // namespace

void HorizontalOrVerticalLayoutGroup::SetLayout() {
  const Rect area = RectTransform::Of(gameObject())->rect();
  const float roomW = area.width - padding.left - padding.right;
  const float roomH = area.height - padding.top - padding.bottom;
  const std::vector<RectTransform*> children = Children();
  // The alignment counts through rows of three, so a value of 4 is column 1, row 1: the centre.
  const int column = int(childAlignment) % 3, row = int(childAlignment) / 3;
  // The block's length along the axis.
  float length = 0;
  for (RectTransform* c : children) length += vertical_ ? c->rect().height : c->rect().width;
  // The check for no children also keeps the unsigned size() - 1 from wrapping round.
  if (!children.empty()) length += spacing * float(children.size() - 1);
  // Three children 40 high with spacing 10 take 140; centred in a room of 300, they start 80 below
  // the top padding.
  float along = vertical_ ? padding.top + Align(row, roomH, length) : padding.left + Align(column, roomW, length);
  for (RectTransform* c : children) {
    const Vector2 size = c->rect().size();
    if (vertical_) {
      const float w = childControlWidth ? roomW : size.x;
      Put(c, padding.left + Align(column, roomW, w), along, w, size.y);
      along += size.y + spacing;
    } else {
      const float h = childControlHeight ? roomH : size.y;
      Put(c, along, padding.top + Align(row, roomH, h), size.x, h);
      along += size.x + spacing;
    }
  }
}

void GridLayoutGroup::SetLayout() {
  const Rect area = RectTransform::Of(gameObject())->rect();
  const float roomW = area.width - padding.left - padding.right;
  const float roomH = area.height - padding.top - padding.bottom;
  const std::vector<RectTransform*> children = Children();
  if (children.empty()) return;
  int columns = constraintCount;
  // n cells need only n - 1 gaps, so one gap is added to the room: 320 with cells of 100 and gaps
  // of 10 gives 330 / 110 = 3. A room too narrow still gets one column.
  if (columns <= 0) columns = std::max(1, int(std::floor((roomW + spacing.x) / (cellSize.x + spacing.x))));
  // Unused columns would widen the block and throw off its alignment.
  columns = std::min(columns, int(children.size()));
  // Rounds up, so 7 children in 3 columns take 3 rows.
  const int rows = (int(children.size()) + columns - 1) / columns;
  const float usedW = columns * cellSize.x + (columns - 1) * spacing.x;
  const float usedH = rows * cellSize.y + (rows - 1) * spacing.y;
  const float x0 = padding.left + Align(int(childAlignment) % 3, roomW, usedW);
  const float y0 = padding.top + Align(int(childAlignment) / 3, roomH, usedH);
  for (size_t i = 0; i < children.size(); ++i) {
    const int cx = int(i) % columns, cy = int(i) / columns;
    Put(children[i], x0 + cx * (cellSize.x + spacing.x), y0 + cy * (cellSize.y + spacing.y), cellSize.x, cellSize.y);
  }
}
