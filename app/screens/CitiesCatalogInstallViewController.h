#pragma once

#include <memory>
#include <string>

#include "app/core/CityKey.h"
#include "platform/ui/toolkit/ViewController.h"

namespace platform {
class Button;
class Label;
}  // namespace platform

// The last catalog page: invites the user to install the city's guide.
class CitiesCatalogInstallViewController : public platform::ViewController {
 public:
  CitiesCatalogInstallViewController(std::string layoutName, CityRecord city);
  const char* className() const override { return "CitiesCatalogInstallViewController"; }

  const CityRecord& city() const { return city_; }
  const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::Button>& installButton() const { return installButton_; }

  void reenableInstallButton();
  // The install button's action: one installation per appearance of the page.
  void install();

  static void registerLayouts();

 protected:
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  CityRecord city_;
  std::shared_ptr<platform::Label> titleLabel_;
  std::shared_ptr<platform::Button> installButton_;
};
