#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/toolkit/TabBar.h"
#include "platform/ui/toolkit/ViewController.h"

namespace platform {

class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  // Nothing answered means yes.
  virtual std::optional<bool> tabBarControllerShouldSelect(TabBarController&, ViewController&) { return std::nullopt; }
  virtual void tabBarControllerDidSelect(TabBarController&, ViewController&) {}
};

// Tabs of controllers with a tab bar of 49 points at the bottom, over the selected
// controller's view, which fills the whole area. The bar is hidden while the selected
// tab's navigation stack holds a pushed controller that asks for it. Selecting in code
// calls no delegate; a tap asks should-select, selects and reports did-select. Indexes out
// of range are ignored.
class TabBarController : public ViewController {
 public:
  TabBarController();
  const char* className() const override { return "TabBarController"; }

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
  std::size_t selectedIndex() const { return selected_; }
  void setSelectedIndex(std::size_t index);
  std::shared_ptr<ViewController> selectedViewController() const;
  void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  TabBar& tabBar() { return *tabBar_; }
  std::shared_ptr<TabBar> tabBarView() const { return tabBar_; }

  // Puts the bar where the selected tab wants it (shown at the bottom, or hidden).
  void layoutTabBar();
  void viewWillLayoutSubviews() override;

 protected:
  void loadView() override;
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

 private:
  void select(std::size_t index);
  void tapped(std::size_t index);

  std::vector<std::shared_ptr<ViewController>> tabs_;
  std::size_t selected_ = 0;
  std::shared_ptr<TabBar> tabBar_;
  std::shared_ptr<View> shownView_;
  std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace platform
