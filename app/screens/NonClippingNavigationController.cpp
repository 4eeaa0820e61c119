/*
 * Turns clipping off for the navigation view when it loads, and after every layout for the top
 * screen's container and that container's parent, because the top screen changes with each push
 * and pop.
 */
#include "app/screens/NonClippingNavigationController.h"

#include "platform/ui/toolkit/View.h"

void NonClippingNavigationController::viewDidLoad() {
  platform::NavigationController::viewDidLoad();
  view()->setClipsToBounds(false);
}

void NonClippingNavigationController::viewDidLayoutSubviews() {
  platform::NavigationController::viewDidLayoutSubviews();
  const auto top = topViewController();
  if (top == nullptr || !top->isViewLoaded()) {
    return;
  }
  platform::View* container = top->view()->superview();
  if (container == nullptr) {
    return;
  }
  container->setClipsToBounds(false);
  if (platform::View* outer = container->superview()) {
    outer->setClipsToBounds(false);
  }
}
