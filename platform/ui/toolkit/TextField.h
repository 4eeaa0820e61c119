#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/toolkit/Control.h"
#include "platform/ui/toolkit/Font.h"
#include "platform/ui/toolkit/TextInput.h"

namespace platform {

class TextField;

// Every answer is optional: a delegate that says nothing allows.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual std::optional<bool> textFieldShouldBeginEditing(TextField&) { return std::nullopt; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual void textFieldDidEndEditing(TextField&) {}
  // The change replaces `length` bytes at byte `location` of the UTF-8 text.
  virtual std::optional<bool> shouldChangeCharacters(TextField&, std::size_t /*location*/, std::size_t /*length*/,
                                                     const std::string& /*replacement*/) {
    return std::nullopt;
  }
  virtual std::optional<bool> textFieldShouldReturn(TextField&) { return std::nullopt; }
};

// One line of editable text. A tap gives it the keyboard focus; typed text goes in at the
// end after the delegate allowed the change. Secure entry shows a bullet per character.
// A left view, when set and shown, takes the space at the left edge.
class TextField : public Control, public TextInputTarget {
 public:
  enum class BorderStyle { None, RoundedRect };
  enum class ViewMode { Never, WhileEditing, UnlessEditing, Always };
  // Typed text beyond this many bytes is refused.
  static constexpr std::size_t kMaximumLength = 64 * 1024;

  TextField();
  explicit TextField(const Rect& frame);
  const char* className() const override { return "TextField"; }

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  const Font& font() const { return font_; }
  void setFont(Font font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(Color color);
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  BorderStyle borderStyle() const { return border_; }
  void setBorderStyle(BorderStyle style);
  const std::shared_ptr<View>& leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<View> view);
  ViewMode leftViewMode() const { return leftViewMode_; }
  void setLeftViewMode(ViewMode mode);
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isEditing() const { return isFirstResponder(); }

  // Replaces the whole text as typing over a selection of all of it would: the delegate
  // decides. False when it refused.
  bool replaceText(std::string_view text);

  // Keyboard input while focused.
  void insertText(std::string_view text) override;
  void deleteBackward() override;
  void returnKey() override;
  // Moves the focus to the next text field of the window.
  void tabKey() override;

  // What is drawn for the text (bullets for secure entry).
  std::string displayedText() const;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void draw(cairo_t* cr, const Rect& bounds) override;

 protected:
  void layoutSubviews() override;

 private:
  bool leftViewShown() const;
  Rect textRect() const;
  bool change(std::size_t location, std::size_t length, const std::string& replacement);

  std::string text_;
  std::string placeholder_;
  Font font_ = Font::system(17);
  Color textColor_{0, 0, 0, 1};
  bool secure_ = false;
  BorderStyle border_ = BorderStyle::None;
  std::shared_ptr<View> leftView_;
  ViewMode leftViewMode_ = ViewMode::Never;
  std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace platform
