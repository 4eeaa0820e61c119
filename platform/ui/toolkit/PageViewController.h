#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/toolkit/PageControl.h"
#include "platform/ui/toolkit/PanGestureRecognizer.h"
#include "platform/ui/toolkit/ViewController.h"

namespace platform {

class PageViewController;

class PageViewControllerDataSource {
 public:
  virtual ~PageViewControllerDataSource() = default;
  virtual std::shared_ptr<ViewController> viewControllerBefore(PageViewController&, ViewController& page) = 0;
  virtual std::shared_ptr<ViewController> viewControllerAfter(PageViewController&, ViewController& page) = 0;
  // Only when both are answered does a page control show under the pages.
  virtual std::optional<int> presentationCount(PageViewController&) { return std::nullopt; }
  virtual std::optional<int> presentationIndex(PageViewController&) { return std::nullopt; }
};

class PageViewControllerDelegate {
 public:
  virtual ~PageViewControllerDelegate() = default;
  virtual void willTransitionTo(PageViewController&, const std::vector<std::shared_ptr<ViewController>>&) {}
  virtual void didFinishAnimating(PageViewController&, bool /*finished*/,
                                  const std::vector<std::shared_ptr<ViewController>>& /*previous*/,
                                  bool /*completed*/) {}
};

enum class PageNavigationDirection { Forward, Reverse };

// Pages side by side, turned by a horizontal pan (also over a page that scrolls
// vertically). A pan over half the width turns the page; a shorter one goes back
// (finished, not completed). Without a neighbour in the pan's direction nothing moves and
// no delegate is called. Pages come from the weak data source on demand; the page
// control, when the data source answers a count and an index, is refreshed after every
// set and every finished turn.
class PageViewController : public ViewController {
 public:
  PageViewController();
  const char* className() const override { return "PageViewController"; }

  void setDataSource(std::weak_ptr<PageViewControllerDataSource> dataSource) { dataSource_ = std::move(dataSource); }
  void setDelegate(std::weak_ptr<PageViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return pages_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, PageNavigationDirection direction,
                          bool animated, std::function<void(bool finished)> completion = {});

  // The page control while one shows.
  std::shared_ptr<PageControl> pageControl() const;
  PanGestureRecognizer& panRecognizer() { return *pan_; }
  // Whether a turn is under way.
  bool isTurning() const { return pending_ != nullptr; }

  void viewWillLayoutSubviews() override;

 protected:
  void loadView() override;
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

 private:
  void refreshPageControl();
  Rect pageFrame() const;
  void panned(PanGestureRecognizer& pan);
  void beginTurn(double translation);
  void finishTurn(bool completed);

  std::weak_ptr<PageViewControllerDataSource> dataSource_;
  std::weak_ptr<PageViewControllerDelegate> delegate_;
  std::vector<std::shared_ptr<ViewController>> pages_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  std::shared_ptr<PageControl> pageControl_;
  // The turn under way: the page coming in, and from which side.
  std::shared_ptr<ViewController> pending_;
  bool pendingIsNext_ = false;
};

}  // namespace platform
