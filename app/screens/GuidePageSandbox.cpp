/*
 * Makes the bundle's resources a readable root, plus the current city's HTML and image folders
 * whenever a city is chosen, and wraps them in one web sandbox.
 */
#include "app/screens/GuidePageSandbox.h"

#include "app/core/DataManager.h"
#include "platform/appfolders/Bundle.h"

platform::WebSandbox guidePageSandbox(const DataManager& store) {
  std::vector<std::filesystem::path> roots{platform::Bundle::main().resourcePath()};
  if (const auto& city = store.currentCity()) {
    roots.push_back(store.pathForHTMLForCity(*city));
    roots.push_back(store.pathForImagesForCity(*city));
  }
  return platform::WebSandbox(std::move(roots));
}
