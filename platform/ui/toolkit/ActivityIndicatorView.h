/*
 * Declares the spinner view with its three styles, its animating and hide-when-stopped flags and
 * an optional colour override.
 */
#pragma once

#include <optional>

#include "platform/ui/toolkit/View.h"

namespace platform {

// A spinner. Stopped, it hides when `hidesWhenStopped` holds (the default).
class ActivityIndicatorView : public View {
 public:
  // WhiteLarge differs from White only in size, 37 points square instead of 20.
  enum class Style { White, WhiteLarge, Gray };

  explicit ActivityIndicatorView(Style style = Style::White);
  const char* className() const override { return "ActivityIndicatorView"; }

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  Style style() const { return style_; }
  void setColor(std::optional<Color> color);

  Size sizeThatFits(Size size) const override;
  void draw(cairo_t* cr, const Rect& bounds) override;

 private:
  Style style_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  // Empty means the style's default: grey for Gray, white for the others.
  std::optional<Color> color_;
};

}  // namespace platform
