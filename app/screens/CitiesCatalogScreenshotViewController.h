#pragma once

#include <memory>
#include <string>

#include "app/core/CityKey.h"
#include "platform/ui/toolkit/ViewController.h"

namespace platform {
class ImageView;
}

// A catalog page showing one of the city's six preview pictures.
class CitiesCatalogScreenshotViewController : public platform::ViewController {
 public:
  CitiesCatalogScreenshotViewController(std::string layoutName, CityRecord city, long index);
  const char* className() const override { return "CitiesCatalogScreenshotViewController"; }

  const CityRecord& city() const { return city_; }
  long index() const { return index_; }
  std::shared_ptr<platform::ImageView> imageView() const { return imageView_.lock(); }

  // "<media>/previews/<key>screenshot<index>.jpg", the key escaped as one path segment;
  // empty without a media service.
  static std::string previewAddress(const std::string& mediaBase, const std::string& cityName,
                                    long index);

  static void registerLayouts();

 protected:
  void viewDidLoad() override;

 private:
  CityRecord city_;
  long index_;
  std::weak_ptr<platform::ImageView> imageView_;
};
