/*
 * Shows one page at a time as a child controller and turns to a neighbour by a horizontal pan.
 * When the pan begins, beginTurn asks the data source for the page after or before the current one
 * and lays it beside it. panned then moves both views with the finger, and finishTurn either swaps
 * the neighbour in or takes it out. pending_ is the shared state that marks a turn, and
 * setViewControllers ends any turn first. Appearance transitions begin here and end on the next
 * turn of the run loop, which is also when the delegate and the page control are updated.
 */
#include "platform/ui/toolkit/PageViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/runloop/Dispatch.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

namespace {

constexpr double kTurnDuration = 0.3;

}  // namespace

PageViewController::PageViewController() {
  pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& recognizer) {
    panned(static_cast<PanGestureRecognizer&>(recognizer));
  });
  // Only a mostly horizontal pan turns pages; a vertical one belongs to the page.
  pan_->setShouldBeginFilter([](GestureRecognizer& recognizer) {
    // Measured in window points; a pan whose horizontal movement is not greater than its vertical
    // one, including an exact diagonal, does not begin.
    const Point moved = static_cast<PanGestureRecognizer&>(recognizer).translationInView(nullptr);
    return std::fabs(moved.x) > std::fabs(moved.y);
  });
  pageControl_ = std::make_shared<PageControl>();
  // Stays hidden and untouchable until refreshPageControl gets both a count and an index from the
  // data source.
  pageControl_->setHidden(true);
  pageControl_->setUserInteractionEnabled(false);
}

void PageViewController::loadView() {
  auto container = std::make_shared<View>(Screen::main().bounds());
  container->setAutoresizingMask(kAutoresizeFlexibleWidth | kAutoresizeFlexibleHeight);
  container->addGestureRecognizer(pan_);
  container->addSubview(pageControl_);
  setView(container);
  // Pages go in at index 0, under the page control added above, so the dots stay on top.
  for (const auto& page : pages_) {
    container->insertSubview(page->view(), 0);
  }
  refreshPageControl();
}

std::vector<std::shared_ptr<ViewController>> PageViewController::childrenForAppearance() const {
  return pages_;
}

std::shared_ptr<PageControl> PageViewController::pageControl() const {
  return pageControl_->isHidden() ? nullptr : pageControl_;
}

Rect PageViewController::pageFrame() const {
  Rect area = const_cast<PageViewController*>(this)->view()->bounds();
  if (!pageControl_->isHidden()) {
    // While the page control shows, the pages give up its 37 points at the bottom; the height
    // never goes below 0.
    area.size.height = std::max(0.0, area.size.height - PageControl::kHeight);
  }
  return area;
}

void PageViewController::viewWillLayoutSubviews() {
  const Rect area = view()->bounds();
  pageControl_->setFrame({{area.origin.x, area.origin.y + area.size.height - PageControl::kHeight},
                          {area.size.width, PageControl::kHeight}});
  // During a turn the pan sets the page frames itself; laying them out here would snap them back
  // mid-drag.
  if (!pending_) {
    for (const auto& page : pages_) {
      page->view()->setFrame(pageFrame());
    }
  }
}

void PageViewController::refreshPageControl() {
  auto source = dataSource_.lock();
  const auto count = source ? source->presentationCount(*this) : std::nullopt;
  const auto index = source ? source->presentationIndex(*this) : std::nullopt;
  const bool shown = count && index;
  // Hidden equal to shown means the control is about to appear or disappear, which changes
  // pageFrame, so the view is laid out again.
  if (pageControl_->isHidden() == shown && isViewLoaded()) {
    view()->setNeedsLayout();
  }
  pageControl_->setHidden(!shown);
  if (shown) {
    pageControl_->setNumberOfPages(*count);
    pageControl_->setCurrentPage(*index);
  }
}

void PageViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                            PageNavigationDirection, bool animated,
                                            std::function<void(bool)> completion) {
  if (pending_) {
    finishTurn(false);
  }
  // Null entries are dropped and only the first controller is kept, so at most one page is shown.
  controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr), controllers.end());
  if (controllers.size() > 1) {
    controllers.resize(1);
  }
  const bool onScreen = isOnScreen();
  const auto previous = pages_;
  std::vector<std::shared_ptr<ViewController>> changed;
  // Outgoing pages begin disappearing before the animation removes their views; incoming pages
  // begin appearing only after they have been added, and changed gathers both for the later end of
  // their transitions.
  for (const auto& old : previous) {
    if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
      if (onScreen) {
        old->beginAppearanceTransition(false, animated);
      }
      changed.push_back(old);
    }
  }
  View::animate(animated ? kTurnDuration : 0, [&] {
    for (const auto& old : changed) {
      if (old->isViewLoaded()) {
        old->view()->removeFromSuperview();
      }
      old->removeFromParent();
    }
    pages_ = controllers;
    for (const auto& page : pages_) {
      if (page->parent() != this) {
        addChild(page);
      }
      if (isViewLoaded()) {
        page->view()->setFrame(pageFrame());
        if (page->view()->superview() != view().get()) {
          view()->insertSubview(page->view(), 0);
        }
      }
    }
  });
  for (const auto& page : pages_) {
    if (std::find(previous.begin(), previous.end(), page) == previous.end()) {
      if (onScreen) {
        page->beginAppearanceTransition(true, animated);
      }
      changed.push_back(page);
    }
  }
  refreshPageControl();
  if (isViewLoaded()) {
    view()->setNeedsLayout();
  }
  if (onScreen) {
    // On both branches the completion runs later, never inside this call, and it always gets true.
    endAppearanceTransitionsNextTurn(std::move(changed), completion ? [completion] { completion(true); }
                                                                    : std::function<void()>{});
  } else if (completion) {
    mainQueue().async([completion] { completion(true); });
  }
}

void PageViewController::beginTurn(double translation) {
  auto source = dataSource_.lock();
  if (!source || pages_.empty()) {
    return;
  }
  // A negative translation is a pan to the left, which brings in the page after the current one.
  const bool next = translation < 0;
  auto neighbour = next ? source->viewControllerAfter(*this, *pages_.front())
                        : source->viewControllerBefore(*this, *pages_.front());
  if (!neighbour) {
    return;
  }
  pending_ = neighbour;
  pendingIsNext_ = next;
  if (auto delegate = delegate_.lock()) {
    delegate->willTransitionTo(*this, {neighbour});
  }
  addChild(neighbour);
  auto page = neighbour->view();
  page->setFrame(pageFrame());
  // The neighbour goes in under the current page and the page control; panned then moves it into
  // place.
  view()->insertSubview(page, 0);
  if (isOnScreen()) {
    neighbour->beginAppearanceTransition(true, true);
  }
}

void PageViewController::panned(PanGestureRecognizer& pan) {
  const double translation = pan.translationInView(view().get()).x;
  switch (pan.state()) {
    case GestureState::Began:
      beginTurn(translation);
      // Falls through so the new pair is placed at once on the pan's first step.
      [[fallthrough]];
    case GestureState::Changed: {
      if (!pending_ || pages_.empty()) {
        return;
      }
      const Rect frame = pageFrame();
      const double width = frame.size.width;
      // Each page is clamped to one width of travel: with width 320 and a translation of -100
      // toward the next page, the current page sits at x -100 and the next at 220.
      const double offset = pendingIsNext_ ? std::clamp(translation, -width, 0.0) : std::clamp(translation, 0.0, width);
      pages_.front()->view()->setFrame({{frame.origin.x + offset, frame.origin.y}, frame.size});
      pending_->view()->setFrame(
          {{frame.origin.x + offset + (pendingIsNext_ ? width : -width), frame.origin.y}, frame.size});
      return;
    }
    case GestureState::Ended:
      if (pending_) {
        const double width = pageFrame().size.width;
        // The turn completes only past half the width: with width 320, a pan toward the next page
        // must end below -160.
        finishTurn(pendingIsNext_ ? translation < -width / 2 : translation > width / 2);
      }
      return;
    case GestureState::Cancelled:
    case GestureState::Failed:
      if (pending_) {
        finishTurn(false);
      }
      return;
    default:
      return;
  }
}

void PageViewController::finishTurn(bool completed) {
  // Clearing pending_ first makes isTurning false and lets viewWillLayoutSubviews lay out the
  // pages again.
  auto incoming = std::move(pending_);
  pending_.reset();
  const auto previous = pages_;
  const bool onScreen = isOnScreen();
  std::vector<std::shared_ptr<ViewController>> changed;
  View::animate(kTurnDuration, [&] {
    if (completed) {
      // On completion every previous page goes and the neighbour becomes the only page; otherwise
      // the neighbour, which began appearing in beginTurn, now begins disappearing and is taken
      // out.
      for (const auto& old : previous) {
        if (onScreen) {
          old->beginAppearanceTransition(false, true);
        }
        old->view()->removeFromSuperview();
        old->removeFromParent();
        changed.push_back(old);
      }
      pages_ = {incoming};
    } else {
      if (onScreen) {
        incoming->beginAppearanceTransition(false, true);
      }
      incoming->view()->removeFromSuperview();
      incoming->removeFromParent();
    }
    for (const auto& page : pages_) {
      page->view()->setFrame(pageFrame());
    }
  });
  // The neighbour goes into changed whether or not the turn completed, since its appearance
  // transition began in both cases.
  changed.push_back(incoming);
  std::weak_ptr<PageViewController> weak =
      std::static_pointer_cast<PageViewController>(shared_from_this());
  // Holds the controller weakly, so one released before the next turn gets no call; the delegate
  // always sees finished as true, and completed tells whether the page turned.
  auto report = [weak, previous, completed] {
    if (auto self = weak.lock()) {
      if (auto delegate = self->delegate_.lock()) {
        delegate->didFinishAnimating(*self, true, previous, completed);
      }
      self->refreshPageControl();
    }
  };
  if (onScreen) {
    endAppearanceTransitionsNextTurn(std::move(changed), report);
  } else {
    mainQueue().async(report);
  }
}

}  // namespace platform
