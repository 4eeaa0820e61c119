#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/toolkit/Control.h"
#include "platform/ui/toolkit/TabBarItem.h"

namespace platform {

class TabBar;

class TabBarDelegate {
 public:
  virtual ~TabBarDelegate() = default;
  virtual void tabBarDidSelectItem(TabBar&, TabBarItem&) {}
};

// The button of one tab item.
class TabBarButton : public Control {
 public:
  explicit TabBarButton(std::shared_ptr<TabBarItem> item);
  const char* className() const override { return "TabBarButton"; }
  const std::shared_ptr<TabBarItem>& item() const { return item_; }
  std::optional<std::string> tappableTitle() const override;
  void draw(cairo_t* cr, const Rect& bounds) override;

 private:
  std::shared_ptr<TabBarItem> item_;
};

// A row of tab items of equal width. Alone, a tap selects the item and tells the weak
// delegate; inside a tab bar controller the controller decides what a tap does.
class TabBar : public View {
 public:
  static constexpr double kHeight = 49;

  TabBar();
  explicit TabBar(const Rect& frame);
  const char* className() const override { return "TabBar"; }

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items);
  const std::shared_ptr<TabBarItem>& selectedItem() const { return selected_; }
  // Null selects nothing.
  void setSelectedItem(std::shared_ptr<TabBarItem> item);
  void setDelegate(std::weak_ptr<TabBarDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> color);
  Color effectiveBarColor() const;
  // Set by a tab bar controller: taps go there instead.
  void setTapHandler(std::function<void(std::size_t index)> handler) { tapHandler_ = std::move(handler); }
  // Taps the item as a finger would.
  void tapItem(std::size_t index);
  // The button of item `index` (script drivers tap its centre).
  std::shared_ptr<TabBarButton> buttonForItem(std::size_t index) const;

  Size sizeThatFits(Size size) const override;
  void draw(cairo_t* cr, const Rect& bounds) override;

 protected:
  void layoutSubviews() override;
  void didMoveToWindow() override;

 private:
  void rebuildButtons();

  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::vector<std::shared_ptr<TabBarButton>> buttons_;
  std::shared_ptr<TabBarItem> selected_;
  std::weak_ptr<TabBarDelegate> delegate_;
  std::optional<Color> barTint_;
  std::function<void(std::size_t)> tapHandler_;
};

}  // namespace platform
