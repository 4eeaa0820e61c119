#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/toolkit/Appearance.h"
#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/NavigationItem.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

// A bar of a stack of navigation items: it shows the top item's title and buttons, and a
// back button (reading the previous item's back title, else its title, else "Back") when
// the top item has no left button of its own. Title attributes come from the bar, then
// from the shared appearance, then from the defaults, whenever it lays out.
class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;

  NavigationBar();
  explicit NavigationBar(const Rect& frame);
  const char* className() const override { return "NavigationBar"; }

  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items);
  void pushItem(std::shared_ptr<NavigationItem> item);
  void popItem();
  std::shared_ptr<NavigationItem> topItem() const;
  std::shared_ptr<NavigationItem> backItem() const;

  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> color);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent);
  const TitleAttributes& titleTextAttributes() const { return titleAttributes_; }
  void setTitleTextAttributes(TitleAttributes attributes);
  // The colour the bar paints itself (and the status strip above it) with.
  Color effectiveBarColor() const;

  // What the back button does; a navigation controller pops.
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
  // The back button while one is shown.
  std::shared_ptr<Button> backButton() const;
  // The title shown now.
  std::string shownTitle() const { return titleLabel_->text(); }

  Size sizeThatFits(Size size) const override;
  void draw(cairo_t* cr, const Rect& bounds) override;

 protected:
  void layoutSubviews() override;
  void didMoveToWindow() override;

 private:
  void adopt(const std::shared_ptr<NavigationItem>& item);
  TitleAttributes effectiveTitleAttributes() const;
  std::string backTitle() const;

  std::vector<std::shared_ptr<NavigationItem>> items_;
  std::optional<Color> barTint_;
  bool translucent_ = true;
  TitleAttributes titleAttributes_;
  std::function<void()> backAction_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Button> backButton_;
  std::vector<std::shared_ptr<View>> itemViews_;
};

}  // namespace platform
