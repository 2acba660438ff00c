#pragma once
// The menu scene's directory of widgets: every panel, button, text and sprite that menu code
// touches, set by the scene. It only registers itself and hooks the money counter.
#include <memory>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

class UIManager : public Component {
 public:
  static inline Ref<UIManager> instance;

  Ref<RectTransform> blackBackground;  // dims the screen behind pop-ups
  Ref<Text> moneyText;
  Ref<Text> levelNumText;
  Ref<RectTransform> mainButtons;  // bottom bars: shown at Y 0, hidden at Y -100
  Ref<RectTransform> garageButton;  // on the main bar: what the task arrow points at
  Ref<RectTransform> playButton;
  Ref<RectTransform> buyCars;
  Ref<RectTransform> customize;
  Ref<RectTransform> settings;  // pop-ups: shown at Y 0, hidden at Y 500
  Ref<RectTransform> info;
  Ref<RectTransform> quitPop;
  Ref<RectTransform> carColors;  // part choice bars, like the bottom bars
  Ref<RectTransform> wraps;
  Ref<RectTransform> windowColors;
  Ref<RectTransform> rims;
  std::vector<std::shared_ptr<Sprite>> languageFlags;  // in the settings' language order
  Ref<Image> languageImage;
  Ref<Image> soundSliderImage;
  Ref<Scrollbar> soundScrollbar;
  std::shared_ptr<Sprite> btnOrange;  // the chosen control scheme's button
  std::shared_ptr<Sprite> btnGray;
  Ref<Button> controlStrButton;
  Ref<Button> controlArrowButton;
  Ref<Button> controlTiltButton;
  Ref<Button> languageButton;
  Ref<Button> renderScaleButton;  // shows the render scale as a percentage
  Ref<Button> buyCarButton;
  Ref<Button> selectCarButton;
  Ref<Image> selectedImage;
  Ref<Text> buyCarText;
  Ref<GameObject> buyPart;
  Ref<Text> buyPartText;
  Ref<GameObject> loadingCar;
  Ref<RectTransform> previousCar;  // shown at X 0, hidden at X -150
  Ref<RectTransform> nextCar;      // shown at X 0, hidden at X 150
  Ref<GameObject> loading;
  Ref<Image> loadingImg;
  Ref<RectTransform> taskButton;  // shown at X 20, hidden at X -100
  Ref<RectTransform> taskMenu;
  Ref<RectTransform> taskContent;
  Ref<RectTransform> taskInfoArrow;
  Ref<RectTransform> taskInfoPop;

  // The money counter's refresh, as the profile's money setter asks for it: the new text, then
  // the count-up (direction > 0) or count-down (< 0) effect.
  void ShowMoney(const std::string& text, int direction);

 protected:
  void Awake() override;
};
