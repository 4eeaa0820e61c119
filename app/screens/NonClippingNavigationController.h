#pragma once

#include <memory>

#include "platform/ui/toolkit/NavigationController.h"

// A navigation controller whose shown screen may draw outside the navigation area.
class NonClippingNavigationController : public platform::NavigationController {
 public:
  NonClippingNavigationController() = default;
  explicit NonClippingNavigationController(std::shared_ptr<platform::ViewController> root)
      : platform::NavigationController(std::move(root)) {}
  const char* className() const override { return "NonClippingNavigationController"; }

  void viewDidLayoutSubviews() override;

 protected:
  void viewDidLoad() override;
};
