#pragma once

#include <memory>
#include <string>

#include "app/core/CityKey.h"
#include "platform/ui/toolkit/ViewController.h"

namespace platform {
class Screen;
class WebView;
}  // namespace platform

// The first catalog page: the application's introduction to the city's guide.
class CitiesCatalogIntroViewController : public platform::ViewController {
 public:
  CitiesCatalogIntroViewController(std::string layoutName, CityRecord city);
  const char* className() const override { return "CitiesCatalogIntroViewController"; }

  const CityRecord& city() const { return city_; }
  std::shared_ptr<platform::WebView> webView() const { return webView_.lock(); }

  // The introduction template filled for a city on a screen: the name (as text, never
  // markup) for "#CITY#", and an empty paragraph per screen size step for "#SPACE#".
  static std::string introHTML(std::string html, const std::string& cityName,
                               const platform::Screen& screen);

  static void registerLayouts();

 protected:
  void viewDidLoad() override;

 private:
  CityRecord city_;
  std::weak_ptr<platform::WebView> webView_;
};
