#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/toolkit/Layouts.h"

namespace platform {

class BarButtonItem;
class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class View;

// Owns one screen's view, loaded on first access (`loadView` builds it from the layout of
// the controller's layout name, else a plain view of the screen's size, then
// `viewDidLoad` runs), and tells it when it appears and disappears. Will-callbacks run at
// once; did-callbacks and completions run on the next main-loop turn, as after an
// animation. Containers (navigation, tabs, pages, side menu) own their children and pass
// the appearance calls on to those on screen.
class ViewController : public std::enable_shared_from_this<ViewController>, public LayoutOwner {
 public:
  ViewController();
  explicit ViewController(std::string layoutName);
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  virtual const char* className() const { return "ViewController"; }
  const std::string& layoutName() const { return layoutName_; }

  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);

  const std::string& title() const { return title_; }
  // Also the navigation item's title.
  void setTitle(std::string title);
  std::shared_ptr<NavigationItem> navigationItem();
  std::shared_ptr<TabBarItem> tabBarItem();
  void setTabBarItem(std::shared_ptr<TabBarItem> item);
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
  // Bars are drawn opaque: a view whose edges must stay visible and touchable (controls in
  // its corners) is laid out between the navigation bar and the tab bar, translucent or not.
  bool extendsUnderBars() const { return extendsUnderBars_; }
  void setExtendsUnderBars(bool extends) { extendsUnderBars_ = extends; }
  const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return toolbarItems_; }
  void setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items);

  // Containment.
  ViewController* parent() const { return parent_; }
  const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
  void addChild(std::shared_ptr<ViewController> child);
  void removeFromParent();
  NavigationController* navigationController() const;
  TabBarController* tabBarController() const;

  // Full-window modal presentation from the top of this controller's containers. A
  // present while one is already shown, or of a controller already presented, only logs
  // a line.
  void present(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion = {});
  // Dismisses what this controller presents, or this controller when it is presented.
  void dismiss(bool animated, std::function<void()> completion = {});
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  ViewController* presentingViewController() const { return presenting_; }

  bool isOnScreen() const { return appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing; }

  // Appearance calls, for containers: begin runs the will-callback (loading the view
  // first), end the did-callback; both pass on to the children on screen.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  // Ends the transitions begun on these controllers on the next main-loop turn, then runs
  // the completion.
  static void endAppearanceTransitionsNextTurn(std::vector<std::shared_ptr<ViewController>> controllers,
                                               std::function<void()> completion = {});

  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}

 protected:
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool) {}
  virtual void viewDidAppear(bool) {}
  virtual void viewWillDisappear(bool) {}
  virtual void viewDidDisappear(bool) {}
  // The children on screen while this controller is; containers answer them.
  virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const { return {}; }

 private:
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

  std::string layoutName_;
  std::shared_ptr<View> view_;
  bool loading_ = false;
  std::string title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::shared_ptr<TabBarItem> tabBarItem_;
  bool hidesBottomBarWhenPushed_ = false;
  bool extendsUnderBars_ = true;
  std::vector<std::shared_ptr<BarButtonItem>> toolbarItems_;
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
  Appearance appearance_ = Appearance::Disappeared;
  bool lastAnimated_ = false;
  std::vector<std::weak_ptr<ViewController>> forwarded_;
};

}  // namespace platform
