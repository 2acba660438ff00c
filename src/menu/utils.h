#pragma once
// The menus' motion routines: fire-and-forget tweens of UI rectangles, texts and scene objects.
// Each routine starts its tweens and returns at once; what happens when they end (hide the
// widget, restore a colour, go back) is part of the routine. A missing widget is skipped.
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "profile/game_data.h"

namespace Tarvello {

// Tweens of UI rectangles on top of Tween::Value. The owner of each is the rectangle's object, so
// Tween::Cancel(object) stops them; start values are read when a tween starts (after its delay).
class UITween {
 public:
  // X, Y, or all of the anchored position.
  static TweenHandle MoveX(RectTransform* rect, float to, float seconds);
  static TweenHandle MoveY(RectTransform* rect, float to, float seconds);
  static TweenHandle Move(RectTransform* rect, Vector3 to, float seconds);
  // Alpha of the image (any graphic) on the rectangle's object.
  static TweenHandle Alpha(RectTransform* rect, float to, float seconds);
  // The rectangle's local scale.
  static TweenHandle Scale(RectTransform* rect, Vector3 to, float seconds);
};

class Utils {
 public:
  // Shows an arrow bouncing between its place and `to` three times (3 s), then hides it.
  // pivot 1 pins it to the bottom centre at `from`, 0 to the top-right corner at `from`; any
  // other value leaves it where it is.
  static void AnimateInfoArrow(float rot, RectTransform* rect, Vector3 from, Vector3 to, int pivot);
  // Folds `down` to scale Y 0, hides it, shows `up` and unfolds it to scale Y 1 (0.2 s each).
  static void Scale(GameObject* up, GameObject* down);
  static void ScaleUp(GameObject* up);
  static void ScaleDown(GameObject* down);
  // Moves go to the position of `to` in 1.5 s.
  static void Move(GameObject* go, GameObject* to);
  // Slides a panel's anchored X or Y in 0.2 s; the Out forms hide it at the end, the others show
  // it first.
  static void MoveX(RectTransform* rect, float to);
  static void MoveXOut(RectTransform* rect, float to);
  static void MoveY(RectTransform* rect, float to);
  static void MoveYDelayed(RectTransform* rect, float to, float delay);
  // A pop-up that drops in to `to`, stays `outTime` seconds and leaves to Y 100, then hides;
  // initialDelay holds the whole show back by 1 s.
  static void MoveYInOut(bool initialDelay, RectTransform* rect, float to, float outTime);
  static void MoveYOut(RectTransform* rect, float to);
  // Fades the rectangle's image (0.15 s; the game background 0.2 s); fading out hides it.
  static void FadeInImage(RectTransform* rect);
  static void FadeInImage(RectTransform* rect, float to);
  static void FadeOutImage(RectTransform* rect);
  static void FadeInGameBackground(RectTransform* rect, float alpha);
  // Money counter effects: green (up) or red (down) while it grows to 110 % in 1 s, then white
  // while it shrinks back in 1 s.
  static void MoneyTextAnimUp(Text* text);
  static void MoneyTextAnimDown(Text* text);
  // Grows the text to 120 % and back, 0.3 s each way.
  static void SimpleTextUp(Text* text);

  // The garage's purchase bookkeeping. BuyPart charges `price`, hides the purchase bar, unlocks
  // part `partIndex` of kind `part` on car `carIndex`, chooses it and writes both profile files.
  // RentPart only chooses it. An unknown kind, or a car or part index outside the profile, changes
  // nothing (BuyPart then charges nothing either).
  static void BuyPart(CarParts part, int carIndex, int price, int partIndex);
  static void RentPart(CarParts part, int carIndex, int partIndex);
};

}  // namespace Tarvello
