/*
 * Acts as a container controller: the constructor adopts the children, and loadView stacks the
 * hidden left and right views under the main view, with the shield on top. placeMain alone turns
 * revealed_ into frames and visibility. It runs from loadView, layout, setLeftViewController, and
 * inside the animations of revealLeft and showMain. Only the left child gets appearance
 * transitions, and only while on screen. The shield's tap and leftward pan end call
 * closeByGesture, which slides back and notifies the delegate.
 */
#include "platform/ui/toolkit/SideMenuController.h"

#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

SideMenuController::SideMenuController(std::shared_ptr<ViewController> main, std::shared_ptr<ViewController> left,
                                       std::shared_ptr<ViewController> right)
    : main_(std::move(main)), left_(std::move(left)), right_(std::move(right)) {
  // Null children are skipped, here and in every later check.
  for (const auto& child : {main_, left_, right_}) {
    if (child) {
      addChild(child);
    }
  }
  shield_ = std::make_shared<View>();
  // The shield starts hidden; placeMain shows it only while the left side is revealed.
  shield_->setHidden(true);
  shield_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { closeByGesture(); }));
  shield_->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& recognizer) {
    auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
    // The shield acts only when the pan has ended with a negative horizontal translation.
    if (pan.state() == GestureState::Ended && pan.translationInView(nullptr).x < 0) {
      closeByGesture();
    }
  }));
}

void SideMenuController::loadView() {
  // The container starts at the main screen's bounds and follows its superview through
  // autoresizing.
  auto container = std::make_shared<View>(Screen::main().bounds());
  container->setAutoresizingMask(kAutoresizeFlexibleWidth | kAutoresizeFlexibleHeight);
  container->setBackgroundColor(Color{0, 0, 0, 1});
  setView(container);
  if (left_) {
    auto leftView = left_->view();
    leftView->setHidden(true);
    container->addSubview(leftView);
  }
  if (right_) {
    auto rightView = right_->view();
    rightView->setHidden(true);
    container->addSubview(rightView);
  }
  // Subviews are added in the order left, right, main, then shield, so the main view covers the
  // side views and the shield covers the main view.
  if (main_) {
    container->addSubview(main_->view());
  }
  container->addSubview(shield_);
  placeMain();
}

std::vector<std::shared_ptr<ViewController>> SideMenuController::childrenForAppearance() const {
  std::vector<std::shared_ptr<ViewController>> shown;
  if (main_) {
    shown.push_back(main_);
  }
  // childrenForAppearance never reports the right child.
  if (revealed_ && left_) {
    shown.push_back(left_);
  }
  return shown;
}

void SideMenuController::setLeftViewController(std::shared_ptr<ViewController> left) {
  if (left_) {
    // The old view is detached only if it has been loaded.
    if (left_->isViewLoaded()) {
      left_->view()->removeFromSuperview();
    }
    left_->removeFromParent();
  }
  left_ = std::move(left);
  if (left_) {
    addChild(left_);
    if (isViewLoaded()) {
      auto leftView = left_->view();
      leftView->setHidden(!revealed_);
      // Index 0 puts the new left view beneath the main view and the shield.
      view()->insertSubview(leftView, 0);
      placeMain();
    }
  }
}

void SideMenuController::setRightViewController(std::shared_ptr<ViewController> right) {
  if (right_) {
    if (right_->isViewLoaded()) {
      right_->view()->removeFromSuperview();
    }
    right_->removeFromParent();
  }
  right_ = std::move(right);
  if (right_) {
    addChild(right_);
    if (isViewLoaded()) {
      auto rightView = right_->view();
      // No shown path ever unhides the right view; placeMain only sets its frame.
      rightView->setHidden(true);
      view()->insertSubview(rightView, 0);
    }
  }
}

void SideMenuController::placeMain() {
  if (!isViewLoaded()) {
    return;
  }
  const Rect area = view()->bounds();
  // For example, a 320-point area gives the main view x 260 and a 60-point-wide shield covering
  // the strip of the main view that stays visible.
  const double offset = revealed_ ? kRevealWidth : 0;
  if (left_) {
    left_->view()->setFrame(area);
    left_->view()->setHidden(!revealed_);
  }
  if (right_) {
    right_->view()->setFrame(area);
  }
  if (main_) {
    main_->view()->setFrame({{area.origin.x + offset, area.origin.y}, area.size});
  }
  shield_->setFrame({{area.origin.x + offset, area.origin.y}, {area.size.width - offset, area.size.height}});
  shield_->setHidden(!revealed_);
}

void SideMenuController::viewWillLayoutSubviews() {
  placeMain();
}

void SideMenuController::revealLeft(bool animated) {
  if (revealed_ || !left_) {
    return;
  }
  revealed_ = true;
  // On-screen state is read once, so that begin and end transitions stay paired.
  const bool onScreen = isOnScreen();
  if (onScreen) {
    left_->beginAppearanceTransition(true, animated);
  }
  View::animate(animated ? kSlideDuration : 0, [this] { placeMain(); });
  if (onScreen) {
    // Ending the transition is deferred to the next turn rather than done inside this call.
    endAppearanceTransitionsNextTurn({left_});
  }
}

void SideMenuController::showMain(bool animated) {
  if (!revealed_) {
    return;
  }
  revealed_ = false;
  const bool onScreen = isOnScreen();
  if (onScreen && left_) {
    left_->beginAppearanceTransition(false, animated);
  }
  View::animate(animated ? kSlideDuration : 0, [this] { placeMain(); });
  if (onScreen && left_) {
    endAppearanceTransitionsNextTurn({left_});
  }
}

void SideMenuController::closeByGesture() {
  if (!revealed_) {
    return;
  }
  // The strong reference keeps the controller alive while the delegate runs, in case the delegate
  // releases it. The lock is empty if this object is not owned by a shared_ptr.
  auto keep = weak_from_this().lock();
  showMain(true);
  if (auto delegate = delegate_.lock()) {
    delegate->sideMenuDidHideLeft(*this);
  }
}

}  // namespace platform
