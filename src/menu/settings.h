#pragma once
// The settings pop-up: sound volume, the levels' control scheme, the language and the render scale,
// each stored in the preference store ("sound", "control", "language", "renderScale"); the sound
// bar's value when the drag ends. On the first run the language follows the device's
// ("defaultLanguage" marks that this was done).
#include <array>
#include <string_view>

#include "platform/core/core.h"

class Button;

class Settings : public Component {
 public:
  // The languages in the button's cycle order; the index is what "language" stores.
  static constexpr std::array<std::string_view, 6> kLanguages = {"English", "Turkish",  "Spanish",
                                                                  "Portuguese", "German", "French"};

  // The render scales the button steps through (full size first, the default): a weak GPU draws
  // the 3D scene smaller and stretches it, under a UI that stays sharp.
  static constexpr std::array<float, 3> kRenderScales = {1.f, 0.75f, 0.5f};
  // The stored "renderScale": 1 when absent, the nearest of kRenderScales otherwise.
  static float StoredRenderScale();

  int controlIndex = 0;   // the scheme read at the first frame
  int languageIndex = 0;  // the language shown; the language button steps it
  bool isSet = false;     // the widget listeners are registered

  // On the first run, stores the device language's index under "language".
  void SetDefaultLanguage();
  // Shows the stored settings on the widgets and switches the texts to the stored language.
  void SetUserPrefs();
  // Hooks the widgets up to the settings, once.
  void SetListeners();
  void CloseSettings();

  void OnSoundSliderChange(float value);
  void ControlSteering();
  void ControlArrow();
  void ControlTilt();
  // Steps to the next language, back to English after French.
  void SelectLanguage();
  // Steps to the next render scale (back to full size after the smallest), stores and applies it.
  void SelectRenderScale();
  void English() { SetLanguage(0); }
  void Turkish() { SetLanguage(1); }
  void Spanish() { SetLanguage(2); }
  void Portuguese() { SetLanguage(3); }
  void German() { SetLanguage(4); }
  void French() { SetLanguage(5); }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;

 private:
  // The sound bar's value is stored once the finger lifts, not at every step of a drag.
  void StoreSound();
  float pendingSound_ = 0.f;
  bool soundPending_ = false;

  void SetLanguage(int index);
  void ShowControl(int scheme);
  void ShowRenderScale(float scale);
};
