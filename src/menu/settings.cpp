/*
 * Loads the stored preferences onto the menu's widgets and writes the player's changes back. Start
 * settles the first run's language before SetUserPrefs reads it, so that order matters. Control
 * scheme, language and render scale are stored at once, while the sound value waits in
 * pendingSound_ until no finger is down or the component is disabled or paused. Widgets are
 * reached through UIManager and skipped when absent.
 */
#include "menu/settings.h"

#include <cmath>
#include <string>

#include "menu/sound_manager.h"
#include "menu/ui_manager.h"
#include "menu/utils.h"
#include "platform/input/input.h"
#include "platform/localization/localization.h"
#include "platform/render/render.h"

using Tarvello::Utils;

namespace {
constexpr int kWheel = 0, kArrows = 1, kTilt = 2;

// An index past the end of the flag list shows the first flag. A negative index is not caught
// here; the callers pass 0 or more.
void ShowFlag(UIManager* ui, int index) {
  if (!ui || !ui->languageImage || ui->languageFlags.empty()) return;
  ui->languageImage->sprite = ui->languageFlags[index < static_cast<int>(ui->languageFlags.size()) ? index : 0];
}

// Finds the closest step by absolute distance: 0.6 is 0.15 from 0.75 but 0.1 from 0.5, so it gives
// index 2. On a tie the earlier, larger scale stays, so 0.875 gives index 0.
int NearestRenderScale(float scale) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(Settings::kRenderScales.size()); ++i)
    if (std::fabs(Settings::kRenderScales[i] - scale) < std::fabs(Settings::kRenderScales[best] - scale)) best = i;
  return best;
}

void SwitchLanguage(int index) {
  if (LocalizationManager* loc = LocalizationManager::Instance()) loc->SetLanguage(Settings::kLanguages[index]);
}
}  // namespace

void Settings::Awake() {
  RegisterAction("CloseSettings", [this] { CloseSettings(); });
  RegisterAction("SelectLanguage", [this] { SelectLanguage(); });
  RegisterAction("SelectRenderScale", [this] { SelectRenderScale(); });
}

void Settings::Start() {
  SetDefaultLanguage();
  SetUserPrefs();
}

void Settings::SetDefaultLanguage() {
  if (Prefs::HasKey("defaultLanguage")) return;
  const std::string device = Device::SystemLanguage();
  // A device language that is not in kLanguages leaves index 0, English.
  int index = 0;
  for (int i = 1; i < static_cast<int>(kLanguages.size()); ++i)
    if (kLanguages[i] == device) index = i;
  Prefs::SetInt("language", index);
  // The marker is written after the language, so a first run cut short between the two chooses
  // again.
  Prefs::SetInt("defaultLanguage", 1);
}

void Settings::SetUserPrefs() {
  UIManager* ui = UIManager::instance;
  const float sound = Prefs::GetFloat("sound", 0.5f);
  if (ui && ui->soundSliderImage) ui->soundSliderImage->fillAmount = sound;
  // Set without notifying, so that showing the stored value does not come back through
  // OnSoundSliderChange as a change to store.
  if (ui && ui->soundScrollbar) ui->soundScrollbar->SetValueWithoutNotify(sound);

  controlIndex = Prefs::GetInt("control", kArrows);
  ShowControl(controlIndex);

  languageIndex = Prefs::GetInt("language", 0);
  // An index outside 1 to 5, such as 9, is shown as 0, English. SwitchLanguage indexes kLanguages
  // unchecked, so the range must be settled before the call.
  const int shown = languageIndex >= 1 && languageIndex <= 5 ? languageIndex : 0;
  SwitchLanguage(shown);
  ShowFlag(ui, shown);

  // What is drawn may come from the command line; the button shows that.
  ShowRenderScale(Graphics::renderScale());
}

float Settings::StoredRenderScale() {
  const float stored = Prefs::GetFloat("renderScale", 1.f);
  return kRenderScales[NearestRenderScale(std::isfinite(stored) ? stored : 1.f)];
}

void Settings::SelectRenderScale() {
  // Steps from the scale being drawn, not from the stored one: at 0.5 the index is 2, and (2 + 1)
  // % 3 leads back to 0, full size.
  const int next = (NearestRenderScale(Graphics::renderScale()) + 1) % static_cast<int>(kRenderScales.size());
  Graphics::SetRenderScale(kRenderScales[next]);
  Prefs::SetFloat("renderScale", kRenderScales[next]);
  ShowRenderScale(kRenderScales[next]);
}

void Settings::ShowRenderScale(float scale) {
  UIManager* ui = UIManager::instance;
  if (!ui || !ui->renderScaleButton) return;
  // Rounded rather than cut off, so a product just under a whole number still shows that number;
  // 0.75 reads "75 %".
  if (auto* text = ui->renderScaleButton->GetComponentInChildren<Text>())
    text->text = std::to_string(static_cast<int>(std::lround(scale * 100.f))) + " %";
}

void Settings::SetListeners() {
  UIManager* ui = UIManager::instance;
  // A second pass would add each listener twice, and one tap would then step the language twice.
  // Without a UIManager isSet stays false, so a later call can still do the work.
  if (isSet || !ui) return;
  if (ui->soundScrollbar) ui->soundScrollbar->onValueChanged.AddListener([this](float v) { OnSoundSliderChange(v); });
  if (ui->controlStrButton) ui->controlStrButton->onClick.AddListener([this] { ControlSteering(); });
  if (ui->controlArrowButton) ui->controlArrowButton->onClick.AddListener([this] { ControlArrow(); });
  if (ui->controlTiltButton) ui->controlTiltButton->onClick.AddListener([this] { ControlTilt(); });
  if (ui->languageButton) ui->languageButton->onClick.AddListener([this] { SelectLanguage(); });
  if (ui->renderScaleButton) ui->renderScaleButton->onClick.AddListener([this] { SelectRenderScale(); });
  isSet = true;
}

void Settings::OnSoundSliderChange(float value) {
  UIManager* ui = UIManager::instance;
  if (ui && ui->soundSliderImage) ui->soundSliderImage->fillAmount = value;
  pendingSound_ = value;
  soundPending_ = true;
  // Each store rewrites the preference file: a drag stores its last value when it ends.
  if (Input::touchCount() == 0) StoreSound();
}

void Settings::StoreSound() {
  // Without a waiting value this does nothing, so Update, OnDisable and the pause handler can all
  // call it freely.
  if (!soundPending_) return;
  soundPending_ = false;
  Prefs::SetFloat("sound", pendingSound_);
}

void Settings::Update() {
  // Lifting the finger need not change the bar's value, so the end of a drag is looked for here
  // each frame.
  if (soundPending_ && Input::touchCount() == 0) StoreSound();
}

// Update may not run again after this, so a value still waiting from a drag is stored now.
void Settings::OnDisable() { StoreSound(); }

void Settings::OnApplicationPause(bool paused) {
  // A paused app can be ended without resuming, so a waiting value is not left for later.
  if (paused) StoreSound();
}

void Settings::ControlSteering() {
  Prefs::SetInt("control", kWheel);
  ShowControl(kWheel);
}

void Settings::ControlArrow() {
  Prefs::SetInt("control", kArrows);
  ShowControl(kArrows);
}

void Settings::ControlTilt() {
  Prefs::SetInt("control", kTilt);
  ShowControl(kTilt);
}

void Settings::ShowControl(int scheme) {
  UIManager* ui = UIManager::instance;
  if (!ui) return;
  // Anything but arrows or tilt is the steering wheel, as the level reads it.
  const int marked = scheme == kArrows || scheme == kTilt ? scheme : kWheel;
  // The order must match kWheel, kArrows and kTilt (0, 1, 2), because the loop compares the array
  // position with the scheme.
  Button* buttons[] = {ui->controlStrButton, ui->controlArrowButton, ui->controlTiltButton};
  for (int i = 0; i < 3; ++i) {
    if (!buttons[i]) continue;
    if (auto* image = buttons[i]->GetComponent<Image>()) image->sprite = i == marked ? ui->btnOrange : ui->btnGray;
  }
}

void Settings::SelectLanguage() {
  // Wraps by the size of kLanguages: from 5, French, the next index would be 6, so it returns to
  // 0.
  languageIndex = languageIndex + 1 >= static_cast<int>(kLanguages.size()) ? 0 : languageIndex + 1;
  if (languageIndex >= 0) SetLanguage(languageIndex);
}

void Settings::SetLanguage(int index) {
  SwitchLanguage(index);
  Prefs::SetInt("language", index);
  ShowFlag(UIManager::instance, index);
}

void Settings::CloseSettings() {
  if (UIManager* ui = UIManager::instance) {
    Utils::FadeOutImage(ui->blackBackground);
    Utils::MoveYOut(ui->settings, 500);
  }
  if (SoundManager* s = SoundManager::instance) s->PlayButtonSound();
}
