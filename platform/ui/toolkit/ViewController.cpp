/*
 * Implements lazy view loading, parent/child containment, modal presentation and the appearance
 * state machine. view() runs loadView and then viewDidLoad. present and dismiss always work from
 * the outermost container: they link presented_ to presenting_, add or remove views in the window,
 * and begin appearance transitions at once. endAppearanceTransitionsNextTurn finishes those
 * transitions on a later main-queue turn. Each controller moves Disappeared → Appearing → Appeared
 * → Disappearing, and forwarded_ remembers which children got a begin so the matching ends reach
 * the same ones.
 */
#include "platform/ui/toolkit/ViewController.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/runloop/Dispatch.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/MainThread.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/NavigationItem.h"
#include "platform/ui/toolkit/TabBarController.h"
#include "platform/ui/toolkit/TabBarItem.h"
#include "platform/ui/toolkit/View.h"
#include "platform/ui/toolkit/Window.h"

namespace platform {

namespace {

// Seconds given to View::animate for an animated present or dismiss; unanimated ones pass 0.
constexpr double kModalDuration = 0.3;

// Follows parent links to the outermost container. A child of a navigation controller that sits in
// a tab bar controller yields the tab bar controller; a controller with no parent yields itself.
ViewController* topContainer(ViewController* controller) {
  while (controller->parent() != nullptr) {
    controller = controller->parent();
  }
  return controller;
}

}  // namespace

ViewController::ViewController() {
  requireMainThread("ViewController");
}

ViewController::ViewController(std::string layoutName) : ViewController() {
  layoutName_ = std::move(layoutName);
}

// Clears the raw back-pointers others hold to this controller (view, children, presented
// controller). The view's pointer is cleared only if it still names this controller.
ViewController::~ViewController() {
  if (view_ && view_->controller_ == this) {
    view_->controller_ = nullptr;
  }
  for (const auto& child : children_) {
    child->parent_ = nullptr;
  }
  if (presented_) {
    presented_->presenting_ = nullptr;
  }
}

// loading_ stops re-entry: a loadView that calls view() gets the still-null view_ instead of
// recursing. If loadView sets nothing, a screen-sized view is used. A later setView(nullptr) makes
// the next call load again.
std::shared_ptr<View> ViewController::view() {
  if (!view_ && !loading_) {
    loading_ = true;
    loadView();
    if (!view_) {
      setView(std::make_shared<View>(Screen::main().bounds()));
    }
    loading_ = false;
    viewDidLoad();
  }
  return view_;
}

// An empty layout name or a failed build falls back to a plain screen-sized view that stretches
// with its superview.
void ViewController::loadView() {
  if (!layoutName_.empty()) {
    if (auto built = Layouts::shared().build(layoutName_, this)) {
      setView(std::move(built));
      return;
    }
  }
  auto plain = std::make_shared<View>(Screen::main().bounds());
  plain->setAutoresizingMask(kAutoresizeFlexibleWidth | kAutoresizeFlexibleHeight);
  setView(std::move(plain));
}

// The old view is detached only if it still points here, so a view already taken by another
// controller keeps its link.
void ViewController::setView(std::shared_ptr<View> view) {
  if (view_ && view_->controller_ == this) {
    view_->controller_ = nullptr;
  }
  view_ = std::move(view);
  if (view_) {
    view_->controller_ = this;
  }
}

// Creates the navigation item if needed, but updates the tab bar item only if one exists; one
// created later takes the title current then.
void ViewController::setTitle(std::string title) {
  title_ = std::move(title);
  navigationItem()->setTitle(title_);
  if (tabBarItem_) {
    tabBarItem_->setTitle(title_);
  }
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
  if (!navigationItem_) {
    navigationItem_ = std::make_shared<NavigationItem>(title_);
  }
  return navigationItem_;
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
  if (!tabBarItem_) {
    tabBarItem_ = std::make_shared<TabBarItem>(title_);
  }
  return tabBarItem_;
}

void ViewController::setTabBarItem(std::shared_ptr<TabBarItem> item) {
  tabBarItem_ = std::move(item);
}

void ViewController::setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
  toolbarItems_ = std::move(items);
}

// Ignores null, self and an existing child. The child leaves any old parent first, so it is in at
// most one children_ list. The parent owns the child strongly; the child points back with a raw
// pointer.
void ViewController::addChild(std::shared_ptr<ViewController> child) {
  if (!child || child.get() == this || child->parent_ == this) {
    return;
  }
  child->removeFromParent();
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void ViewController::removeFromParent() {
  if (parent_ == nullptr) {
    return;
  }
  // The parent's vector may hold the last owner of this controller; keep stops the erase from
  // destroying it mid-call.
  auto keep = weak_from_this().lock();
  auto& siblings = parent_->children_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; }),
                 siblings.end());
  parent_ = nullptr;
}

// Starts at parent_, so a navigation controller is never its own answer; the nearest enclosing one
// wins.
NavigationController* ViewController::navigationController() const {
  for (ViewController* controller = parent_; controller != nullptr; controller = controller->parent_) {
    if (auto* navigation = dynamic_cast<NavigationController*>(controller)) {
      return navigation;
    }
  }
  return nullptr;
}

TabBarController* ViewController::tabBarController() const {
  for (ViewController* controller = parent_; controller != nullptr; controller = controller->parent_) {
    if (auto* tabs = dynamic_cast<TabBarController*>(controller)) {
      return tabs;
    }
  }
  return nullptr;
}

// A null controller returns without running completion. Refusals only log, and also skip
// completion.
void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
  requireMainThread("ViewController::present");
  if (!controller) {
    return;
  }
  ViewController* host = topContainer(this);
  if (host->presented_) {
    std::fprintf(stderr, "ViewController: %s not presented: %s already presents %s\n", controller->className(),
                 host->className(), host->presented_->className());
    return;
  }
  if (controller->presenting_ != nullptr || controller->parent_ != nullptr || controller.get() == host) {
    std::fprintf(stderr, "ViewController: %s not presented: it is already on screen\n", controller->className());
    return;
  }
  // Calling view() here loads the host's view if it is not loaded yet.
  Window* window = host->view()->window();
  if (window == nullptr) {
    std::fprintf(stderr, "ViewController: %s not presented: %s is not in a window\n", controller->className(),
                 host->className());
    return;
  }
  // Linked before the new view loads, so its viewDidLoad already sees presenting_.
  host->presented_ = controller;
  controller->presenting_ = host;
  auto view = controller->view();
  view->setFrame(window->bounds());
  view->setAutoresizingMask(kAutoresizeFlexibleWidth | kAutoresizeFlexibleHeight);
  View::animate(animated ? kModalDuration : 0, [&] { window->addSubview(view); });
  host->beginAppearanceTransition(false, animated);
  controller->beginAppearanceTransition(true, animated);
  endAppearanceTransitionsNextTurn({host->shared_from_this(), controller}, std::move(completion));
}

// Works from either side. If host presents, it is the presenter; otherwise the controller
// presenting host is. If A presents B and B presents C, dismiss on A removes B then C, while
// dismiss on B or C removes only C. With nothing to dismiss, completion still runs on the main
// queue.
void ViewController::dismiss(bool animated, std::function<void()> completion) {
  requireMainThread("ViewController::dismiss");
  ViewController* host = topContainer(this);
  ViewController* presenter = nullptr;
  if (host->presented_) {
    presenter = host;
  } else if (host->presenting_ != nullptr) {
    presenter = host->presenting_;
  }
  if (presenter == nullptr) {
    if (completion) {
      mainQueue().async(std::move(completion));
    }
    return;
  }
  std::vector<std::shared_ptr<ViewController>> ended;
  auto dismissed = presenter->presented_;
  presenter->presented_.reset();
  // Walks the rest of the chain. Each link is cut and the view removed only if loaded, so dismiss
  // never forces a load.
  for (auto current = dismissed; current;) {
    auto next = current->presented_;
    current->presented_.reset();
    current->presenting_ = nullptr;
    current->beginAppearanceTransition(false, animated);
    if (current->isViewLoaded()) {
      View::animate(animated ? kModalDuration : 0, [&] { current->view()->removeFromSuperview(); });
    }
    ended.push_back(current);
    current = next;
  }
  presenter->beginAppearanceTransition(true, animated);
  ended.push_back(presenter->shared_from_this());
  endAppearanceTransitionsNextTurn(std::move(ended), std::move(completion));
}

// A repeated begin in the same direction is ignored, so there is no second viewWillAppear; the
// opposite direction is accepted from either in-progress state. Children from
// childrenForAppearance are begun recursively and stored weakly in forwarded_, which replaces the
// earlier list.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  if (appearing) {
    if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) {
      return;
    }
    view();
    appearance_ = Appearance::Appearing;
    lastAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) {
      return;
    }
    appearance_ = Appearance::Disappearing;
    lastAnimated_ = animated;
    viewWillDisappear(animated);
  }
  forwarded_.clear();
  for (const auto& child : childrenForAppearance()) {
    if (child) {
      child->beginAppearanceTransition(appearing, animated);
      forwarded_.push_back(child);
    }
  }
}

// keep holds this alive through callbacks that may drop its last owner. An end in a settled state
// does nothing, so duplicate ends do no harm. forwarded_ is moved out first, so a new begin made
// during the loop fills a fresh list.
void ViewController::endAppearanceTransition() {
  auto keep = weak_from_this().lock();
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(lastAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(lastAnimated_);
  } else {
    return;
  }
  const auto forwarded = std::exchange(forwarded_, {});
  for (const auto& weak : forwarded) {
    if (auto child = weak.lock()) {
      child->endAppearanceTransition();
    }
  }
}

// The queued closure owns the controllers until their ends run. Null entries, such as a missing
// old root from Window, are skipped; ends run in vector order, then completion.
void ViewController::endAppearanceTransitionsNextTurn(std::vector<std::shared_ptr<ViewController>> controllers,
                                                      std::function<void()> completion) {
  mainQueue().async([controllers = std::move(controllers), completion = std::move(completion)] {
    for (const auto& controller : controllers) {
      if (controller) {
        controller->endAppearanceTransition();
      }
    }
    if (completion) {
      completion();
    }
  });
}

}  // namespace platform
