/*
 * Shows the catalog's introduction page as HTML from the app bundle. registerLayouts places a
 * transparent web view over the whole page and gives it to the owner. viewDidLoad reads the
 * template file, fills it through introHTML, and loads it with the bundle's resource folder as the
 * base address. introHTML substitutes the escaped city name and adds spacing for larger screens.
 */
#include "app/screens/CitiesCatalogIntroViewController.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/core/ScreenGeometry.h"
#include "platform/appfolders/Bundle.h"
#include "platform/text/HtmlEscape.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Layouts.h"
#include "platform/ui/web/WebURL.h"
#include "platform/ui/web/WebView.h"

namespace {

// One empty paragraph; introHTML adds one for each screen size step the device reaches.
constexpr const char* kSpace = "<P>&nbsp;</P>";

// Each search restarts just past the text that was inserted, so a replacement that itself contains
// the marker is never scanned again. For example, replacing "#CITY#" in "#CITY# and #CITY#" with
// "Rome" performs two replacements and stops.
void replaceAll(std::string& text, std::string_view marker, std::string_view replacement) {
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + replacement.size())) {
    text.replace(at, marker.size(), replacement);
  }
}

}  // namespace

CitiesCatalogIntroViewController::CitiesCatalogIntroViewController(std::string layoutName,
                                                                   CityRecord city)
    : platform::ViewController(std::move(layoutName)), city_(std::move(city)) {}

void CitiesCatalogIntroViewController::registerLayouts() {
  platform::Layouts::shared().registerLayout(
      "CitiesCatalogIntroViewController", [](platform::LayoutOwner* owner) {
        auto root = std::make_shared<platform::View>(platform::Screen::main().bounds());
        root->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                                  platform::kAutoresizeFlexibleHeight);
        auto web = std::make_shared<platform::WebView>(root->bounds());
        web->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                                 platform::kAutoresizeFlexibleHeight);
        // A fully transparent background lets whatever lies behind the web view show through
        // around the page content.
        web->setBackgroundColor(platform::Color{0, 0, 0, 0});
        root->addSubview(web);
        if (auto* page = dynamic_cast<CitiesCatalogIntroViewController*>(owner)) {
          page->webView_ = web;
        }
        return root;
      });
}

std::string CitiesCatalogIntroViewController::introHTML(std::string html,
                                                        const std::string& cityName,
                                                        const platform::Screen& screen) {
  // The name is service text: escaped, it cannot add links or pictures to the page.
  replaceAll(html, "#CITY#", platform::escapeHtml(cityName));
  // The spacing is cumulative: a screen passing both size checks gets two empty paragraphs, a
  // smaller one gets an empty string, which simply deletes the marker.
  std::string space;
  if (screenIs40InchOrMore(screen)) {
    space += kSpace;
  }
  if (screenIs47InchOrMore(screen)) {
    space += kSpace;
  }
  replaceAll(html, "#SPACE#", space);
  return html;
}

void CitiesCatalogIntroViewController::viewDidLoad() {
  const auto& bundle = platform::Bundle::main();
  const auto path = bundle.pathForResource("Previewintro.html");
  std::string html;
  // A missing template leaves the HTML empty; the page still loads, showing only blank content.
  if (path) {
    std::ifstream in(*path, std::ios::binary);
    html.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    std::fprintf(stderr, "CitiesCatalogIntroViewController: no Previewintro.html\n");
  }
  if (auto web = webView_.lock()) {
    web->loadHTMLString(introHTML(std::move(html), textValue(city_, "cityname"),
                                  platform::Screen::main()),
                        platform::fileURLOfPath(bundle.resourcePath()) + "/");
  }
}
