/*
 * Gives the menu its part purchases and its short interface animations. BuyPart and RentPart reach
 * a car's data through SlotOf, which checks the indices for both. The animations go through
 * UITween, which reads and writes a rectangle's position, scale or alpha and does not check for
 * null; the Utils functions check first. Ways in activate the object before the tween starts, and
 * ways out deactivate it only when the tween completes.
 */
#include "menu/utils.h"

#include "menu/ui_manager.h"
#include "profile/save_manager.h"

namespace Tarvello {

namespace {

void SetActive(RectTransform* rect, bool active) {
  if (rect) rect->gameObject()->SetActive(active);
}

// The completion action that hides a rectangle; it does nothing once the rectangle is gone.
std::function<void()> Hide(RectTransform* rect) {
  // Holds a Ref instead of the raw pointer, because the object may be destroyed before the tween
  // ends. `rect` itself must not be null, which the callers check.
  Ref<GameObject> go = rect->gameObject();
  return [go] {
    if (GameObject* g = go) g->SetActive(false);
  };
}

// Colours and enlarges the text, then turns it white and shrinks it back, taking `seconds` each
// way; the money effects pass 1, so they last 2 s. It ends white whatever colour it had before.
void Grow(Text* text, Color32 color, Vector3 size, float seconds) {
  if (!text) return;
  text->color = Color(color);
  RectTransform* rect = text->rectTransform();
  Ref<Text> ref = text;
  UITween::Scale(rect, size, seconds).SetOnComplete([ref, seconds] {
    if (Text* t = ref) {
      t->color = Color::white;
      UITween::Scale(t->rectTransform(), Vector3::one, seconds);
    }
  });
}

// The ownership list and the chosen index that a part kind writes in a car's slot, or nullptr
// for a kind, car or part index the profile does not have.
struct PartSlot {
  // Points at the whole list because the elements of a std::vector<bool> are packed bits with no
  // address of their own. Both pointers lead into the profile's data, so use them at once and do
  // not keep them across a change to the car list.
  std::vector<bool>* owned = nullptr;
  std::int32_t* chosen = nullptr;
};
// Callers test the returned pointers: both are set or both are null.
PartSlot SlotOf(CarParts part, int carIndex, int partIndex) {
  SaveManager* sm = SaveManager::instance;
  if (!sm || carIndex < 0 || carIndex >= static_cast<int>(sm->carDatas.carDataSlots.size())) return {};
  CarDataSlots& car = sm->carDatas.carDataSlots[carIndex];
  PartSlot slot;
  switch (part) {
    case CarParts::RIM: slot = {&car.rims, &car.rimIndex}; break;
    case CarParts::CAR_COLOR: slot = {&car.carColors, &car.carColorIndex}; break;
    case CarParts::WINDOW_COLOR: slot = {&car.windows, &car.windowIndex}; break;
    case CarParts::WRAP: slot = {&car.wraps, &car.wrapIndex}; break;
    default: return {};
  }
  // The part index is checked against the chosen kind's own list, so with three rims index 2
  // passes and index 3 gives an empty slot.
  if (partIndex < 0 || partIndex >= static_cast<int>(slot.owned->size())) return {};
  return slot;
}

}  // namespace

// ---- purchases ---------------------------------------------------------------------------------

void Utils::BuyPart(CarParts part, int carIndex, int price, int partIndex) {
  SaveManager* sm = SaveManager::instance;
  PartSlot slot = SlotOf(part, carIndex, partIndex);
  // Never charge for a part that cannot be given.
  if (!sm || !slot.owned) return;
  sm->PlayerMoney(sm->PlayerMoney() - price);
  if (UIManager* ui = UIManager::instance)
    if (ui->buyPart) ui->buyPart->SetActive(false);
  (*slot.owned)[partIndex] = true;
  *slot.chosen = partIndex;
  // Both saves come after the money, ownership and chosen index are set; an earlier save would
  // miss what changes after it.
  sm->SaveCars();
  sm->SaveGameData();
}

// Sets only the chosen index: ownership stays as it was, no money is taken and nothing is saved
// here.
void Utils::RentPart(CarParts part, int carIndex, int partIndex) {
  PartSlot slot = SlotOf(part, carIndex, partIndex);
  if (slot.chosen) *slot.chosen = partIndex;
}

// ---- UITween -----------------------------------------------------------------------------------

TweenHandle UITween::MoveX(RectTransform* rect, float to, float seconds) {
  return Tween::Value(
      rect->gameObject(), [rect] { return rect->anchoredPosition().x; }, to, seconds, [rect](float x) {
        // The position is read afresh at each step and only X is replaced, so a MoveY running on
        // the same rectangle keeps its progress.
        Vector3 p = rect->anchoredPosition();
        p.x = x;
        rect->SetAnchoredPosition(p);
      });
}

TweenHandle UITween::MoveY(RectTransform* rect, float to, float seconds) {
  return Tween::Value(
      rect->gameObject(), [rect] { return rect->anchoredPosition().y; }, to, seconds, [rect](float y) {
        Vector3 p = rect->anchoredPosition();
        p.y = y;
        rect->SetAnchoredPosition(p);
      });
}

TweenHandle UITween::Move(RectTransform* rect, Vector3 to, float seconds) {
  return Tween::Value(
      rect->gameObject(), [rect] { return rect->anchoredPosition(); }, to, seconds,
      [rect](Vector3 p) { rect->SetAnchoredPosition(p); });
}

TweenHandle UITween::Alpha(RectTransform* rect, float to, float seconds) {
  GameObject* go = rect->gameObject();
  return Tween::Value(
      go,
      [go] {
        // An object without a Graphic reads as alpha 0 and the setter skips it, so nothing is
        // drawn differently.
        const Graphic* g = go->GetComponent<Graphic>();
        return g ? g->color.a : 0.f;
      },
      to, seconds,
      [go](float a) {
        if (Graphic* g = go->GetComponent<Graphic>()) g->color.a = a;
      });
}

TweenHandle UITween::Scale(RectTransform* rect, Vector3 to, float seconds) {
  Transform* t = rect->transform();
  return Tween::Value(
      rect->gameObject(), [t] { return t->localScale(); }, to, seconds, [t](Vector3 s) { t->SetLocalScale(s); });
}

// ---- Utils -------------------------------------------------------------------------------------

void Utils::AnimateInfoArrow(float rot, RectTransform* rect, Vector3 from, Vector3 to, int pivot) {
  if (!rect) return;
  SetActive(rect, true);
  rect->transform()->SetRotation(Quaternion::Euler(0, 0, rot));
  // Pivot 1 anchors the arrow at the bottom centre and 0 at the top right. With other values the
  // anchors stay and `from` is ignored, so the move starts where the arrow is.
  if (pivot == 1 || pivot == 0) {
    rect->SetAnchorsAndPivot(pivot == 1 ? Vector2{0.5f, 0.f} : Vector2{1.f, 1.f});
    // Placed after the anchors are set, because an anchored position is measured from them.
    rect->SetAnchoredPosition({from.x, from.y, rect->anchoredPosition().z});
  }
  UITween::Move(rect, to, 0.5f).SetLoopPingPong(3).SetOnComplete(Hide(rect));
}

void Utils::Scale(GameObject* up, GameObject* down) {
  if (!down) return;
  Ref<GameObject> upRef = up, downRef = down;
  // The second object opens only when the first has collapsed, so the swap takes 0.2 s + 0.2 s.
  // With no `down` the function has already returned and `up` is not shown.
  Tween::ScaleY(down->transform(), 0.f, 0.2f).SetEase(Ease::OutQuint).SetOnComplete([upRef, downRef] {
    if (GameObject* d = downRef) d->SetActive(false);
    if (GameObject* u = upRef) {
      u->SetActive(true);
      Tween::ScaleY(u->transform(), 1.f, 0.2f).SetEase(Ease::OutQuint);
    }
  });
}

void Utils::ScaleUp(GameObject* up) {
  if (!up) return;
  up->SetActive(true);
  // Grows from the object's current Y scale: 0 after ScaleDown gives the full opening, while an
  // object still at 1 simply appears.
  Tween::ScaleY(up->transform(), 1.f, 0.2f).SetEase(Ease::InOutQuint);
}

void Utils::ScaleDown(GameObject* down) {
  if (!down) return;
  Ref<GameObject> ref = down;
  Tween::ScaleY(down->transform(), 0.f, 0.2f).SetEase(Ease::OutQuint).SetOnComplete([ref] {
    if (GameObject* d = ref) d->SetActive(false);
  });
}

void Utils::Move(GameObject* go, GameObject* to) {
  if (!go || !to) return;
  Tween::Move(go->transform(), to->transform(), 1.5f).SetEase(Ease::InOutSine);
}

void Utils::MoveX(RectTransform* rect, float to) {
  if (!rect) return;
  SetActive(rect, true);
  UITween::MoveX(rect, to, 0.2f).SetEase(Ease::OutQuint);
}

void Utils::MoveXOut(RectTransform* rect, float to) {
  if (!rect) return;
  UITween::MoveX(rect, to, 0.2f).SetEase(Ease::OutQuint).SetOnComplete(Hide(rect));
}

void Utils::MoveY(RectTransform* rect, float to) {
  if (!rect) return;
  SetActive(rect, true);
  UITween::MoveY(rect, to, 0.2f);
}

void Utils::MoveYDelayed(RectTransform* rect, float to, float delay) {
  if (!rect) return;
  SetActive(rect, true);
  // The rectangle is already active during the delay and waits at its old position.
  UITween::MoveY(rect, to, 0.2f).SetDelay(delay);
}

void Utils::MoveYInOut(bool initialDelay, RectTransform* rect, float to, float outTime) {
  if (!rect) return;
  SetActive(rect, true);
  // The hold shifts both moves, and `outTime` counts from the start of the way in. With the hold
  // and an `outTime` of 3, the way in runs from 1 s to 1.2 s, the way out from 4 s to 4.2 s, and
  // then the rectangle is hidden.
  const float hold = initialDelay ? 1.f : 0.f;
  UITween::MoveY(rect, to, 0.2f).SetDelay(hold);
  // The way out always ends at Y 100; it reads its start when its delay is over.
  UITween::MoveY(rect, 100.f, 0.2f).SetDelay(outTime + hold).SetOnComplete(Hide(rect));
}

void Utils::MoveYOut(RectTransform* rect, float to) {
  if (!rect) return;
  UITween::MoveY(rect, to, 0.2f).SetOnComplete(Hide(rect));
}

void Utils::FadeInImage(RectTransform* rect) { FadeInImage(rect, 0.9f); }

void Utils::FadeInImage(RectTransform* rect, float to) {
  if (!rect) return;
  SetActive(rect, true);
  UITween::Alpha(rect, to, 0.15f);
}

void Utils::FadeOutImage(RectTransform* rect) {
  if (!rect) return;
  // Hidden once the fade ends, since a graphic at alpha 0 would otherwise stay active over the
  // screen.
  UITween::Alpha(rect, 0.f, 0.15f).SetOnComplete(Hide(rect));
}

void Utils::FadeInGameBackground(RectTransform* rect, float alpha) {
  if (!rect) return;
  SetActive(rect, true);
  UITween::Alpha(rect, alpha, 0.2f);
}

void Utils::MoneyTextAnimUp(Text* text) { Grow(text, Color32{50, 255, 0, 255}, {1.1f, 1.1f, 1.f}, 1.f); }

void Utils::MoneyTextAnimDown(Text* text) { Grow(text, Color32{255, 0, 0, 255}, {1.1f, 1.1f, 1.f}, 1.f); }

void Utils::SimpleTextUp(Text* text) {
  if (!text) return;
  Ref<Text> ref = text;
  // Grows and shrinks like the money effects but leaves the colour alone, 0.3 s each way.
  UITween::Scale(text->rectTransform(), {1.2f, 1.2f, 1.f}, 0.3f).SetOnComplete([ref] {
    if (Text* t = ref) UITween::Scale(t->rectTransform(), Vector3::one, 0.3f);
  });
}

}  // namespace Tarvello
