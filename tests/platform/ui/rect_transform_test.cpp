/*
 * Checks where rectangles end up on a 1280 x 720 screen, comparing world corners with numbers
 * worked out by hand. The tests build up from one rectangle under the canvas root to nested,
 * scaled and rotated ones, then to canvas scaling and layout groups. Apart from the grid, which is
 * laid out by a frame, positions are read straight after the setters, so a change has to reach the
 * corners without a Step.
 */
#include <cmath>

#include "platform/math/math.h"
#include "ui_fixture.h"

namespace {

class RectLayoutTest : public UITest {};

struct LayoutCase {
  const char* what;
  // Anchors are fractions of the parent's rectangle, the pivot a fraction of the rectangle's own
  // size.
  Vector2 anchorMin, anchorMax, pivot;
  Vector3 anchoredPosition;
  // Added to the span between the anchors: the whole size where they coincide, a negative inset
  // where they stretch.
  Vector2 sizeDelta;
  Vector2 bottomLeft, topRight;  // expected screen corners on a 1280 x 720 canvas
};

TEST_F(RectLayoutTest, AnchorsPivotAndPositionPlaceTheCorners) {
  // The top bar, for example: its anchors span 1280, less 100 gives a width of 1180, centred on
  // 640 for x 50..1230. Its pivot is on its top edge, 10 below 720, so it covers y 650..710.
  const LayoutCase cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0, 0}, {100, 50}, {590, 335}, {690, 385}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20, 0}, {100, 50}, {10, 20}, {110, 70}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20, 0}, {100, 50}, {1170, 650}, {1270, 700}},
      {"pivot at its top-left, anchored at the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0, 0}, {100, 50},
       {640, 310}, {740, 360}},
      {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0, 0}, {-20, -40}, {10, 20}, {1270, 700}},
      {"top bar stretched across", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10, 0}, {-100, 60}, {50, 650}, {1230, 710}},
      {"bottom bar hidden below (Y -100)", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, -100, 0}, {400, 100}, {440, -100},
       {840, 0}},
  };
  for (const LayoutCase& c : cases) {
    RectTransform* r = RectTransform::Create(c.what, root);
    r->SetAnchorMin(c.anchorMin);
    r->SetAnchorMax(c.anchorMax);
    r->SetPivot(c.pivot);
    r->SetAnchoredPosition(c.anchoredPosition);
    r->SetSizeDelta(c.sizeDelta);
    // The corners run clockwise from the bottom left: 0 bottom-left, 1 top-left, 2 top-right, 3
    // bottom-right.
    Vector3 w[4];
    r->GetWorldCorners(w);
    EXPECT_NEAR(w[0].x, c.bottomLeft.x, 1e-3) << c.what;
    EXPECT_NEAR(w[0].y, c.bottomLeft.y, 1e-3) << c.what;
    EXPECT_NEAR(w[2].x, c.topRight.x, 1e-3) << c.what;
    EXPECT_NEAR(w[2].y, c.topRight.y, 1e-3) << c.what;
    EXPECT_NEAR(w[1].x, w[0].x, 1e-3) << c.what << ": top-left is above bottom-left";
    EXPECT_NEAR(w[3].y, w[0].y, 1e-3) << c.what << ": bottom-right is right of bottom-left";
  }
}

TEST_F(RectLayoutTest, ChildrenFollowTheirParentsRectangle) {
  // The panel covers x 100..500 and y 100..300.
  RectTransform* panel = Box(root, 100, 100, 400, 200, "panel");
  RectTransform* corner = RectTransform::Create("corner", panel);
  corner->SetAnchorsAndPivot({1, 0});  // pinned to the panel's bottom-right corner
  corner->SetSizeDelta({20, 20});
  RectTransform* fill = RectTransform::Create("fill", panel);
  fill->Stretch(10, 10, 10, 10);
  Vector3 w[4];
  corner->GetWorldCorners(w);
  EXPECT_NEAR(w[3].x, 500, 1e-3);
  EXPECT_NEAR(w[3].y, 100, 1e-3);
  fill->GetWorldCorners(w);
  EXPECT_NEAR(w[0].x, 110, 1e-3);
  EXPECT_NEAR(w[2].y, 290, 1e-3);

  // Growing the parent moves what is anchored to its far edge and stretches what spans it.
  panel->SetSizeDelta({600, 200});
  // The panel's left edge stays at 100, so its right edge is now at 700, and the fill is 600 less
  // 10 on each side.
  corner->GetWorldCorners(w);
  EXPECT_NEAR(w[3].x, 700, 1e-3);
  EXPECT_NEAR(fill->rect().width, 580, 1e-3);
  EXPECT_NEAR(corner->anchoredPosition().x, 0, 1e-4) << "a parent's resize keeps the anchored position";
}

TEST_F(RectLayoutTest, ScaleAndRotationTurnAboutThePivot) {
  RectTransform* r = Box(root, 100, 100, 100, 50);
  // With the pivot in the bottom-left corner, (100, 100) stays put under both scale and rotation.
  // Doubling the 100 x 50 size puts the top right at (300, 200).
  r->SetPivot({0, 0});
  r->transform()->SetLocalScale({2, 2, 1});
  Vector3 w[4];
  r->GetWorldCorners(w);
  EXPECT_NEAR(w[2].x, 300, 1e-3);
  EXPECT_NEAR(w[2].y, 200, 1e-3);

  // Back to full size first, so the turn is of the 100 x 50 rectangle: it then covers x 50..100
  // and y 100..200.
  r->transform()->SetLocalScale({1, 1, 1});
  r->transform()->SetLocalEulerAngles({0, 0, 90});  // counter-clockwise on the screen
  r->GetWorldCorners(w);
  EXPECT_NEAR(w[3].x, 100, 1e-3) << "bottom-right corner swings up above the pivot";
  EXPECT_NEAR(w[3].y, 200, 1e-3);
  EXPECT_TRUE(r->ContainsScreenPoint({80, 150}));
  EXPECT_FALSE(r->ContainsScreenPoint({150, 120})) << "where the unrotated rectangle was";
}

TEST_F(RectLayoutTest, MovingTheTransformMovesTheAnchoredPosition) {
  RectTransform* r = RectTransform::Create("r", root);
  // Anchor and pivot are both the top-right corner, so the anchored position is the offset from
  // (1280, 720), and the top-right corner lies on the transform's position.
  r->SetAnchorsAndPivot({1, 1});
  r->SetSizeDelta({50, 50});
  r->transform()->SetPosition({1000, 500, 0});  // a scene-object tween moves the world position
  const Vector3 p = r->anchoredPosition();
  EXPECT_NEAR(p.x, 1000 - 1280, 1e-3);
  EXPECT_NEAR(p.y, 500 - 720, 1e-3);
  Vector3 w[4];
  r->GetWorldCorners(w);
  EXPECT_NEAR(w[2].x, 1000, 1e-3);
}

TEST_F(RectLayoutTest, ScalerMatchesTheReferenceResolution) {
  struct Case {
    CanvasScaler::ScaleMode mode;
    float constant, match;
    int w, h;
    float expected;
  } cases[] = {
      {CanvasScaler::ScaleMode::ScaleWithScreenSize, 1, 0, 1280, 720, 1.6f},
      {CanvasScaler::ScaleMode::ScaleWithScreenSize, 1, 1, 1280, 720, 1.2f},
      {CanvasScaler::ScaleMode::ScaleWithScreenSize, 1, 0.5f, 1280, 720, std::sqrt(1.6f * 1.2f)},
      {CanvasScaler::ScaleMode::ScaleWithScreenSize, 1, 1, 2400, 1080, 1.8f},
      {CanvasScaler::ScaleMode::ConstantPixelSize, 2, 0, 1280, 720, 2.f},
  };
  // Width gives 1280 / 800 = 1.6 and height 720 / 600 = 1.2. Match 0 takes the first and match 1
  // the second; halfway is their geometric mean, about 1.386, not the average 1.4. The constant
  // mode ignores the screen size.
  CanvasScaler s;
  s.referenceResolution = {800, 600};
  for (const Case& c : cases) {
    s.uiScaleMode = c.mode;
    s.scaleFactor = c.constant;
    s.matchWidthOrHeight = c.match;
    EXPECT_NEAR(s.ScaleFor(c.w, c.h), c.expected, 1e-4) << c.w << "x" << c.h << " match " << c.match;
  }

  // A canvas at 1.6: a corner widget keeps its canvas-unit margin, scaled.
  auto* scaler = canvas->GetComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {800, 600};
  RectTransform* r = RectTransform::Create("r", root);
  r->SetAnchorsAndPivot({1, 1});
  r->SetAnchoredPosition({-10, -10, 0});
  r->SetSizeDelta({100, 100});
  Vector3 w[4];
  r->GetWorldCorners(w);
  // World corners are in screen pixels: the margin of 10 becomes 16 and the size of 100 becomes
  // 160.
  EXPECT_NEAR(w[2].x, 1280 - 16, 1e-3);
  EXPECT_NEAR(w[2].y, 720 - 16, 1e-3);
  EXPECT_NEAR(w[0].x, 1280 - 16 - 160, 1e-3);
  EXPECT_NEAR(root->rect().width, 800, 1e-3) << "the canvas is the screen in canvas units";
}

TEST_F(RectLayoutTest, LayoutGroupsStackAndGridTheirChildren) {
  // Task rows: 66 high with 2 between, in a list 400 wide whose top edge is at y 600.
  RectTransform* list = Box(root, 100, 600 - 416, 400, 416, "tasks");
  auto* column = list->gameObject()->AddComponent<VerticalLayoutGroup>();
  column->spacing = 2;
  column->childControlWidth = true;
  RectTransform* rows[6];
  // Taken by reference, so the loop fills the array.
  for (auto*& row : rows) {
    row = RectTransform::Create("row", list);
    row->SetSizeDelta({50, 66});
  }
  // Hidden before the layout runs, which then places the other five rows as if this one were not
  // there.
  rows[2]->gameObject()->SetActive(false);  // hidden rows leave no gap
  column->SetLayout();
  Vector3 w[4];
  const int shown[] = {0, 1, 3, 4, 5};
  for (int i = 0; i < 5; ++i) {
    rows[shown[i]]->GetWorldCorners(w);
    // The tops are 66 + 2 = 68 apart, counted over the shown rows: row 3 is third, at 600 - 136 =
    // 464.
    EXPECT_NEAR(w[1].y, 600 - 68 * i, 1e-3) << "row " << shown[i];
    EXPECT_NEAR(w[0].x, 100, 1e-3);
    EXPECT_NEAR(w[2].x, 500, 1e-3) << "rows take the list's width";
  }

  // Thumbnails: 100 x 100 cells, 10 apart, as many per row as fit in 330 (three), centred.
  RectTransform* panel = Box(root, 0, 0, 340, 400, "thumbnails");
  auto* grid = panel->gameObject()->AddComponent<GridLayoutGroup>();
  grid->spacing = {10, 10};
  grid->padding = {5, 5, 0, 0};
  // Three cells and two gaps take 320 of the 330 inside the padding. Centring splits the 10 left
  // over, so the block starts at x 5 + 5 = 10.
  grid->childAlignment = TextAnchor::UpperCenter;
  RectTransform* cells[7];
  for (auto*& cell : cells) cell = RectTransform::Create("cell", panel);
  Step();  // the layout runs before drawing
  // At three a row, index 4 is row 1, column 1, one step of 110 right and down from the first
  // cell.
  cells[4]->GetWorldCorners(w);
  EXPECT_NEAR(w[1].x, 5 + 5 + 110, 1e-3) << "second cell of the second row (padding, centring, one cell)";
  EXPECT_NEAR(w[1].y, 400 - 110, 1e-3);
  EXPECT_NEAR(w[2].x - w[0].x, 100, 1e-3);
  // The seventh cell is alone in its row, yet the block is centred as a whole, so it lines up with
  // the first column.
  cells[6]->GetWorldCorners(w);
  EXPECT_NEAR(w[1].x, 10, 1e-3) << "the third row starts at the left of the block";
}

}  // namespace
