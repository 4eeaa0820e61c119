/*
 * Drives a window with two text fields through focus, typing, deletion, return and tab, and checks
 * what each field holds and what its delegate saw. FieldRules is the email field's delegate. It
 * sees each proposed edit as the full text that edit would leave, refuses any text containing '!',
 * and counts return presses. Text reaches a field only after a tap or a tab has made it first
 * responder, so the order of calls in the test matters.
 */
#include <gtest/gtest.h>

#include "platform/ui/toolkit/TextField.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

using testing::ToolkitTest;

class FieldRules : public TextFieldDelegate {
 public:
  std::optional<bool> shouldChangeCharacters(TextField& field, std::size_t location, std::size_t length,
                                             const std::string& replacement) override {
    // Builds the text the edit would leave. For example, text "a" with location 1, length 0 and
    // replacement "!" gives "a!", which is recorded and refused.
    std::string after = field.text();
    after.replace(location, length, replacement);
    seen.push_back(after);
    return after.find('!') == std::string::npos;
  }
  std::optional<bool> textFieldShouldReturn(TextField&) override {
    ++returns;
    return true;
  }
  std::vector<std::string> seen;
  int returns = 0;
};

class TextFieldTest : public ToolkitTest {};

TEST_F(TextFieldTest, TypingGoesToTheFocusedFieldThroughItsDelegate) {
  auto windowHandle = std::make_shared<Window>();
  Window& window = *windowHandle;
  window.makeKeyAndVisible();
  auto email = std::make_shared<TextField>(Rect{{10, 100}, {300, 40}});
  auto password = std::make_shared<TextField>(Rect{{10, 150}, {300, 40}});
  password->setSecureTextEntry(true);
  auto padding = std::make_shared<View>(Rect{{0, 0}, {10, 10}});
  email->setLeftView(padding);
  email->setLeftViewMode(TextField::ViewMode::Always);
  auto rules = std::make_shared<FieldRules>();
  email->setDelegate(rules);
  window.addSubview(email);
  window.addSubview(password);

  // No field has focus yet, so neither field receives this text.
  window.insertText("ignored");
  // (100, 120) lies inside the email frame, which spans x 10 to 310 and y 100 to 140.
  TouchSynthesizer(window).tap({100, 120});
  EXPECT_TRUE(email->isFirstResponder());
  window.insertText("a\xC3\xA9\n");
  window.insertText("!");
  EXPECT_EQ(email->text(), "a\xC3\xA9");
  window.deleteBackward();
  EXPECT_EQ(email->text(), "a");
  // The newline adds no proposal, the refused "!" is still recorded, and one backward delete
  // removes both bytes of the last sequence.
  EXPECT_EQ(rules->seen, (std::vector<std::string>{"a\xC3\xA9", "a\xC3\xA9!", "a"}));
  window.pressReturn();
  EXPECT_EQ(rules->returns, 1);

  window.pressTab();
  EXPECT_TRUE(password->isFirstResponder());
  window.insertText("s\xC3\xA9" "cret");
  EXPECT_EQ(password->text(), "s\xC3\xA9" "cret");
  // Six repeats of one three-byte sequence, while text() still returns the typed bytes.
  EXPECT_EQ(password->displayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
  password->resignFirstResponder();
  EXPECT_EQ(window.firstResponder(), nullptr);
  password->removeFromSuperview();
  EXPECT_EQ(window.firstResponder(), nullptr);
}

}  // namespace
}  // namespace platform
