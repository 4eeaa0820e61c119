#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/toolkit/Control.h"
#include "platform/ui/toolkit/EdgeInsets.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Label.h"

namespace platform {

// A control with a title, an image and a background image per state. A state without its
// own value shows the normal one. System buttons draw their title in the tint colour and
// dim it while highlighted; custom buttons show exactly what they were given.
class Button : public Control {
 public:
  enum class Type { Custom, System };

  explicit Button(Type type = Type::Custom);
  Button(Type type, const Rect& frame);
  const char* className() const override { return "Button"; }

  Type buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, unsigned state = kControlStateNormal);
  std::optional<std::string> titleForState(unsigned state) const;
  void setTitleColor(std::optional<Color> color, unsigned state = kControlStateNormal);
  std::optional<Color> titleColorForState(unsigned state) const;
  void setTitleShadowColor(std::optional<Color> color, unsigned state = kControlStateNormal);
  void setImage(std::shared_ptr<const Image> image, unsigned state = kControlStateNormal);
  std::shared_ptr<const Image> imageForState(unsigned state) const;
  void setBackgroundImage(std::shared_ptr<const Image> image, unsigned state = kControlStateNormal);
  std::shared_ptr<const Image> backgroundImageForState(unsigned state) const;

  // What the button shows now.
  std::string currentTitle() const;
  std::shared_ptr<const Image> currentImage() const;
  std::shared_ptr<const Image> currentBackgroundImage() const;

  const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets insets);
  void setTitleEdgeInsets(EdgeInsets insets);
  void setImageEdgeInsets(EdgeInsets insets);

  // The label showing the title; its font and truncation are the button's to set.
  Label& titleLabel() { return *titleLabel_; }
  ImageView& imageView() { return *imageView_; }

  std::optional<std::string> tappableTitle() const override;
  Size sizeThatFits(Size size) const override;
  void draw(cairo_t* cr, const Rect& bounds) override;

 protected:
  void layoutSubviews() override;
  void stateDidChange() override;
  void tintColorDidChange() override;

 private:
  template <typename T>
  static std::optional<T> lookup(const std::map<unsigned, T>& values, unsigned state);
  void refreshContent();

  Type type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, Color> titleShadowColors_;
  std::map<unsigned, std::shared_ptr<const Image>> images_;
  std::map<unsigned, std::shared_ptr<const Image>> backgroundImages_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
};

}  // namespace platform
