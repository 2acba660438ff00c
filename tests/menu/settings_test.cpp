// Settings: first-run language, the language cycle, the sound bar and the control buttons.
#include <gtest/gtest.h>

#include "menu_fixture.h"

namespace {

class SettingsTest : public MenuTest {
 protected:
  // The device language is global state, so a language set by one test would otherwise carry over
  // into the next. A destructor also runs when an assertion ends the test early.
  ~SettingsTest() override { Device::SetSystemLanguage(""); }
  // Asks the localisation itself, so the tests can check it separately from the stored index.
  std::string Language() { return LocalizationManager::Instance()->CurrentLanguage(); }
};

TEST_F(SettingsTest, FirstRunTakesTheDeviceLanguage) {
  const std::pair<const char*, int> cases[] = {{"German", 4}, {"Unknown", 0}, {"French", 5}};
  for (const auto& [device, index] : cases) {
    // Makes each pass a first run. Otherwise defaultLanguage would still be 1 after the German
    // pass and the stored 4 would be kept.
    Prefs::DeleteAll();
    Device::SetSystemLanguage(device);
    LoadMenu();
    // The fallback of -1 tells a missing key apart from a stored 0, which is English.
    EXPECT_EQ(Prefs::GetInt("language", -1), index) << device;
    EXPECT_EQ(Prefs::GetInt("defaultLanguage"), 1);
    EXPECT_EQ(Language(), Settings::kLanguages[index]);
    EXPECT_EQ(ui->languageImage->sprite, ui->languageFlags[index]);
  }
}

TEST_F(SettingsTest, SecondRunKeepsThePlayersChoice) {
  Device::SetSystemLanguage("German");
  LoadMenu();
  // The device gives German, index 4. Finding 5 after the reload shows that the device language
  // was not applied a second time.
  settings->French();
  Prefs::Reload();  // a new run reads the file
  engine.LoadScene(0);
  Step();
  EXPECT_EQ(Prefs::GetInt("language"), 5);
  EXPECT_EQ(Language(), "French");
}

TEST_F(SettingsTest, LanguageButtonCyclesBackToEnglish) {
  Device::SetSystemLanguage("English");
  LoadMenu();
  std::vector<std::string> seen;
  // Six presses go from index 0 through 1 to 5, and the last one wraps from 5 to 0.
  for (int i = 0; i < 6; ++i) {
    ui->languageButton->Press();
    seen.push_back(Language());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Turkish", "Spanish", "Portuguese", "German", "French", "English"}));
  EXPECT_EQ(Prefs::GetInt("language", -1), 0);
  EXPECT_EQ(ui->languageImage->sprite, ui->languageFlags[0]);
}

TEST_F(SettingsTest, OutOfRangeLanguageShowsEnglish) {
  // Marks the first run as over, so the stored 9 is really used and not replaced by the device
  // language. It lies beyond the six languages and must fall back to index 0.
  Prefs::SetInt("defaultLanguage", 1);
  Prefs::SetInt("language", 9);
  LoadMenu();
  EXPECT_EQ(Language(), "English");
  EXPECT_EQ(ui->languageImage->sprite, ui->languageFlags[0]);
}

TEST_F(SettingsTest, FreshInstallShowsHalfVolumeButStoresNone) {
  LoadMenu();
  EXPECT_FLOAT_EQ(ui->soundScrollbar->value(), 0.5f);
  EXPECT_FLOAT_EQ(ui->soundSliderImage->fillAmount, 0.5f);
  // The level plays at full volume until the bar is moved: there is nothing stored to read.
  EXPECT_FALSE(Prefs::HasKey("sound"));

  // With no finger down, a change is stored at once, unlike during a drag.
  ui->soundScrollbar->SetValue(0.25f);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("sound"), 0.25f);
  EXPECT_FLOAT_EQ(ui->soundSliderImage->fillAmount, 0.25f);
}

TEST_F(SettingsTest, DraggingTheSoundBarStoresOnceWhenTheFingerLifts) {
  LoadMenu();
  // Set before the touch begins, so 0.25 is stored and serves as the value that must survive the
  // whole drag.
  ui->soundScrollbar->SetValue(0.25f);
  Input::InjectTouch(0, TouchPhase::Began, {100, 100});
  Step();
  for (float v : {0.3f, 0.4f, 0.55f, 0.7f}) {
    Input::InjectTouch(0, TouchPhase::Moved, {100 + v * 100, 100});
    ui->soundScrollbar->SetValue(v);  // as the drag sets it
    // Gives the settings a frame in which they could store the value, otherwise the check below
    // would prove little.
    Step();
    EXPECT_FLOAT_EQ(Prefs::GetFloat("sound"), 0.25f) << "nothing stored mid-drag";
    EXPECT_FLOAT_EQ(ui->soundSliderImage->fillAmount, v) << "the bar follows at once";
  }
  Input::InjectTouch(0, TouchPhase::Ended, {170, 100});
  Step(2);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("sound"), 0.7f);
  Prefs::Reload();  // it reached the file
  EXPECT_FLOAT_EQ(Prefs::GetFloat("sound"), 0.7f);
}

TEST_F(SettingsTest, ControlButtonsStoreTheSchemeAndMarkOnlyTheirOwn) {
  LoadMenu();
  // The position in this array is the stored scheme number, which the loop below relies on.
  Button* buttons[] = {ui->controlStrButton, ui->controlArrowButton, ui->controlTiltButton};
  auto marked = [&] {
    std::vector<bool> out;
    for (Button* b : buttons) out.push_back(b->GetComponent<Image>()->sprite == ui->btnOrange);
    return out;
  };
  EXPECT_EQ(marked(), (std::vector<bool>{false, true, false})) << "arrows when nothing is stored";
  // Arrows, scheme 1, is marked at the start, so this order makes every press a real change: 1 to
  // 2, 2 to 0, 0 to 1.
  for (int scheme : {2, 0, 1}) {
    buttons[scheme]->Press();
    EXPECT_EQ(Prefs::GetInt("control", -1), scheme);
    std::vector<bool> want(3, false);
    want[scheme] = true;
    EXPECT_EQ(marked(), want);
  }
}

}  // namespace
