/*
 * Builds the default style, compares styles and prints them. The constructor sets only the
 * resources path. It takes the path from the kit bundle's "MapResources" entry and leaves it empty
 * when either the bundle or that entry is missing. The other fields keep their in-class defaults.
 */
#include "TSMapsFramework/TSMaps/Common/TSMapViewStyle.h"

#include "TSMapsFramework/TSMaps/Common/TSResourceBundle.h"

TSMapViewStyle::TSMapViewStyle() {
  if (const auto bundle = openKitResourceBundle()) {
    if (const auto resources = bundle->pathForResource("MapResources")) {
      resourcesPath_ = resources->string();
    }
  }
}

std::shared_ptr<TSMapViewStyle> TSMapViewStyle::mapViewStyle() {
  return std::make_shared<TSMapViewStyle>();
}

bool TSMapViewStyle::isEqual(const TSMapViewStyle& other) const {
  return styleID_ == other.styleID_ && resourcesFolderName_ == other.resourcesFolderName_ &&
         styleFileName_ == other.styleFileName_ && resourcesPath_ == other.resourcesPath_;
}

// Prints only the folder name, file name and path; the id and quality are left out.
std::string TSMapViewStyle::description() const {
  return "TSMapViewStyle resourceFolderName: " + resourcesFolderName_ +
         " styleFileName: " + styleFileName_ + "\n path:" + resourcesPath_ + "\n";
}
