// The input field: a tap focuses it, typing and Backspace edit whole characters within the limit,
// Return submits, and a tap elsewhere ends the typing (text typed in that same frame still counts).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

class InputFieldTest : public UITest {
 protected:
  InputFieldTest() {
    Events();
    // The field covers x 100..500 and y 100..160, the other image x 700..800 at the same height,
    // so taps at (300, 130) and (750, 130) hit their centres.
    RectTransform* box = Box(root, 100, 100, 400, 60, "field");
    box->gameObject()->AddComponent<Image>();
    field = box->gameObject()->AddComponent<InputField>();
    field->textComponent = Box(box, 0, 0, 400, 60, "text")->gameObject()->AddComponent<Text>();
    field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
    field->onSubmit.AddListener([this](const std::string& t) { submitted = t; });
    ImageBox(root, 700, 100, 100, 60, "elsewhere");
  }
  void Type(const std::string& text) {
    Input::InjectText(text);
    Step();
  }
  void Press(KeyCode key) {
    Input::InjectKey(key, true);
    Step();
    Input::InjectKey(key, false);
    Step();
  }

  InputField* field = nullptr;
  std::vector<std::string> changes;
  // Starts as a word that no test types, so submitting an empty text would show too.
  std::string submitted = "none";
};

TEST_F(InputFieldTest, TypingNeedsTheFocusAndEditsWholeCharacters) {
  Type("ignored");
  EXPECT_EQ(field->text(), "") << "not focused";
  Tap({300, 130});
  ASSERT_TRUE(field->isFocused());
  EXPECT_TRUE(Input::TextInputOn()) << "a phone shows its keyboard";
  Type("D1");
  Type("\xc3\xa9\n");  // an accented letter, and a line break that is dropped
  EXPECT_EQ(field->text(), "D1\xc3\xa9");
  EXPECT_EQ(field->textComponent->text, "D1\xc3\xa9|");
  Press(KeyCode::Backspace);
  EXPECT_EQ(field->text(), "D1") << "both bytes of the letter go";
  field->characterLimit = 4;
  Type("abcdef");
  // "D1" leaves room for two more under the limit of 4, so "abcdef" is cut to "ab".
  EXPECT_EQ(field->text(), "D1ab");
  field->visibleCharacters = 2;
  Press(KeyCode::Return);
  EXPECT_EQ(submitted, "D1ab");
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(Input::TextInputOn());
  // The "|" goes with the focus. The literal is in two pieces because a and b are hex digits and
  // would be read as part of the escape.
  EXPECT_EQ(field->textComponent->text, "\xe2\x80\xa6" "ab") << "a long text shows its end";
  // One entry for each edit that changed the text: the unfocused typing and Return add none.
  EXPECT_EQ(changes, (std::vector<std::string>{"D1", "D1\xc3\xa9", "D1", "D1ab"}));
}

TEST_F(InputFieldTest, ATapElsewhereEndsTheTypingAfterTheFramesText) {
  Tap({300, 130});
  ASSERT_TRUE(field->isFocused());
  // Text and touch are queued before a single Step, so both arrive in one frame.
  Input::InjectText("xy");
  Input::InjectTouch(0, TouchPhase::Began, {750, 130});
  Step();
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(field->text(), "xy");
  Touch(TouchPhase::Ended, {750, 130});
  Type("z");
  EXPECT_EQ(field->text(), "xy");
}

}  // namespace
