/*
 * Shows one catalog preview picture fetched from the media service. registerLayouts places an
 * aspect-fit image view over the page and gives it to the owner. viewDidLoad builds the picture's
 * address from the configured media base, the city name and the page index, then asks the shared
 * image loader to fill the view. Without a media base no request is made and the view stays empty.
 */
#include "app/screens/CitiesCatalogScreenshotViewController.h"

#include "app/service/ApplicationSettings.h"
#include "platform/text/PercentEncoding.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/ImageLoader.h"
#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Layouts.h"

CitiesCatalogScreenshotViewController::CitiesCatalogScreenshotViewController(
    std::string layoutName, CityRecord city, long index)
    : platform::ViewController(std::move(layoutName)), city_(std::move(city)), index_(index) {}

void CitiesCatalogScreenshotViewController::registerLayouts() {
  platform::Layouts::shared().registerLayout(
      "CitiesCatalogScreenshotViewController", [](platform::LayoutOwner* owner) {
        auto root = std::make_shared<platform::View>(platform::Screen::main().bounds());
        root->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                                  platform::kAutoresizeFlexibleHeight);
        auto image = std::make_shared<platform::ImageView>(root->bounds());
        image->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                                   platform::kAutoresizeFlexibleHeight);
        // Aspect fit shows the whole picture, leaving bars where its proportions differ from the
        // page.
        image->setContentMode(platform::ContentMode::ScaleAspectFit);
        root->addSubview(image);
        if (auto* page = dynamic_cast<CitiesCatalogScreenshotViewController*>(owner)) {
          page->imageView_ = image;
        }
        return root;
      });
}

std::string CitiesCatalogScreenshotViewController::previewAddress(const std::string& mediaBase,
                                                                  const std::string& cityName,
                                                                  long index) {
  // An empty base gives an empty address, which viewDidLoad treats as nothing to load.
  if (mediaBase.empty()) {
    return {};
  }
  // The key is one path segment: "?", "&" or "/" in a name cannot change the address,
  // and non-ASCII names are escaped as UTF-8.
  return mediaBase + "/previews/" + platform::percentEncode(cityKeyFromName(cityName)) +
         "screenshot" + std::to_string(index) + ".jpg";
}

void CitiesCatalogScreenshotViewController::viewDidLoad() {
  const std::string address = previewAddress(ApplicationSettings::current().mediaServiceBase,
                                             textValue(city_, "cityname"), index_);
  auto image = imageView_.lock();
  // If the view has already been released, the request is skipped.
  if (!address.empty() && image != nullptr) {
    platform::ImageLoader::shared().load(address, image);
  }
}
