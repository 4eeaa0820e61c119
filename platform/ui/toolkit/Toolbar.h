/*
 * Declares the toolbar view with its list of bar button items, an optional tint, a fixed height
 * and overrides for sizing, drawing and layout.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

// A bar of bar buttons spread evenly across its width.
class Toolbar : public View {
 public:
  static constexpr double kHeight = 44;

  Toolbar();
  explicit Toolbar(const Rect& frame);
  const char* className() const override { return "Toolbar"; }

  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);
  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> color);

  Size sizeThatFits(Size size) const override;
  void draw(cairo_t* cr, const Rect& bounds) override;

 protected:
  void layoutSubviews() override;

 private:
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  // The views taken from the items at the last setItems, in the same order; they are kept so the
  // next setItems can remove exactly these from the view.
  std::vector<std::shared_ptr<View>> itemViews_;
  // When empty, draw fills with the default light grey.
  std::optional<Color> barTint_;
};

}  // namespace platform
