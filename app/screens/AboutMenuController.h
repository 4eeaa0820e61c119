#pragma once

#include "platform/ui/toolkit/ViewController.h"

// The "More" menu of the cities list. Its rows and pages come with the about pages;
// here it loads its look and title.
class AboutMenuController : public platform::ViewController {
 public:
  AboutMenuController() : platform::ViewController("AboutMenu") {}
  const char* className() const override { return "AboutMenuController"; }

 protected:
  void viewDidLoad() override;
};
