#pragma once

#include <memory>
#include <vector>

#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/Toolbar.h"
#include "platform/ui/toolkit/ViewController.h"

namespace platform {

// A stack of controllers under a navigation bar. The bar is 44 points high at y 20 (its
// colour fills the status strip above it); the top controller's view starts under an
// opaque bar at 64 and under a translucent or hidden one at 0, and reaches down to the
// toolbar when one is shown, else to the bottom. A controller that does not extend under
// bars starts under any shown bar and ends above the toolbar or a shown tab bar. The bar's
// back button pops with animation.
class NavigationController : public ViewController {
 public:
  static constexpr double kStatusStripHeight = 20;
  static constexpr double kPushDuration = 0.35;

  NavigationController();
  explicit NavigationController(std::shared_ptr<ViewController> root);
  const char* className() const override { return "NavigationController"; }

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  std::shared_ptr<ViewController> topViewController() const;
  // The presented controller when the top one presents, else the top one.
  std::shared_ptr<ViewController> visibleViewController() const;

  // A controller already on the stack is not pushed again (logged).
  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // The controller popped; none at the root.
  std::shared_ptr<ViewController> popViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller, bool animated);

  NavigationBar& navigationBar() { return *navigationBar_; }
  std::shared_ptr<NavigationBar> navigationBarView() const { return navigationBar_; }
  bool isNavigationBarHidden() const { return navigationBar_->isHidden(); }
  void setNavigationBarHidden(bool hidden, bool animated);
  Toolbar& toolbar() { return *toolbar_; }
  bool isToolbarHidden() const { return toolbar_->isHidden(); }
  void setToolbarHidden(bool hidden, bool animated);

  // Whether a controller on the stack above the root asks for the tab bar to go.
  bool hidesBottomBar() const;
  // The frame the top controller's view gets.
  Rect contentFrame() const;

  void viewWillLayoutSubviews() override;

 protected:
  void loadView() override;
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

 private:
  // Shows `next` in place of the current top, with the appearance calls.
  void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                  bool animated);
  void syncBar();
  void tabBarMayChange();

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> navigationBar_;
  std::shared_ptr<Toolbar> toolbar_;
  std::shared_ptr<View> shownView_;
};

}  // namespace platform
