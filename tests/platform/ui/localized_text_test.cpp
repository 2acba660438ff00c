/*
 * Checks that a label shows the text for its key in the current language, by pointing the content
 * folder at two small JSON tables and switching between them without running a frame.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/localization/localization.h"
#include "ui_fixture.h"

namespace {

// Two small tables in a content folder of the test's own.
class LocalizedTextTest : public UITest {
 protected:
  LocalizedTextTest() {
    const std::filesystem::path dir = std::filesystem::path(dataDir.path()) / "content" / "localization";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "English.json") << R"({"play": "Play", "garage": "Garage"})";
    std::ofstream(dir / "Turkish.json") << R"({"play": "Oyna", "garage": "Garaj"})";
    const char* old = std::getenv("GAME_CONTENT_DIR");
    // Copied at once, since the pointer from getenv may not outlive the setenv below.
    previous_ = old ? old : "";
    setenv("GAME_CONTENT_DIR", (std::filesystem::path(dataDir.path()) / "content").c_str(), 1);
  }
  ~LocalizedTextTest() override {
    // An empty string stands for a variable that was not set, so it is removed again.
    if (previous_.empty())
      unsetenv("GAME_CONTENT_DIR");
    else
      setenv("GAME_CONTENT_DIR", previous_.c_str(), 1);
  }
  std::string previous_;
};

TEST_F(LocalizedTextTest, FollowsTheLanguageWhileEnabled) {
  RectTransform* r = RectTransform::Create("label", root);
  Text* text = r->gameObject()->AddComponent<Text>();
  auto* localized = r->gameObject()->AddComponent<LocalizedText>();
  localized->SetKey("play");
  EXPECT_EQ(text->text, "Play");

  LocalizationManager::Instance()->SetLanguage("Turkish");
  EXPECT_EQ(text->text, "Oyna");

  r->gameObject()->SetActive(false);
  LocalizationManager::Instance()->SetLanguage("English");
  EXPECT_EQ(text->text, "Oyna") << "a hidden label does not listen";
  r->gameObject()->SetActive(true);
  EXPECT_EQ(text->text, "Play") << "and catches up when shown";

  // A new key on an enabled label takes effect at once, in the language already set.
  localized->SetKey("garage");
  EXPECT_EQ(text->text, "Garage");
}

}  // namespace
