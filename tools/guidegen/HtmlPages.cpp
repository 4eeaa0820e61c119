/*
 * Builds the HTML archive entries for one city's guide. htmlPages takes the picker list from
 * samplePickers and pairs picker i with spotsByPicker[i]. It renders each pair into a complete
 * page through profilePage and then adds one shared style sheet. Every entry name is prefixed with
 * key + "html/", and every text value is HTML-escaped before it is spliced into markup.
 */
#include "tools/guidegen/HtmlPages.h"

#include "platform/text/HtmlEscape.h"
#include "tools/guidegen/GuideNames.h"
#include "tools/guidegen/Pickers.h"

namespace guidegen {
namespace {

constexpr const char* kStyleSheet =
    "body { font-family: -apple-system, Helvetica, sans-serif; margin: 16px; color: #222; }\n"
    "h1 { font-size: 22px; margin: 0 0 4px; }\n"
    "p.city { color: #777; margin: 0 0 12px; }\n"
    "ul.spots { list-style: none; padding: 0; }\n"
    "ul.spots li { padding: 8px 0; border-bottom: 1px solid #ddd; }\n"
    "span.kind, span.area { color: #777; font-size: 13px; }\n"
    "p.credit { color: #999; font-size: 11px; }\n";

// Builds one standalone page. The escaped full name serves as both the title and the heading, the
// subtitle counts the spots, each spot becomes one list item, and a fixed credit line closes the
// page.
std::string profilePage(const Picker& picker, const std::string& cityName,
                        const std::vector<ProfileEntry>& spots) {
  const std::string name = platform::escapeHtml(picker.fullName());
  std::string html =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<link rel=\"stylesheet\" href=\"style.css\">\n<title>" +
      name + "</title>\n</head>\n<body>\n<h1>" + name + "</h1>\n<p class=\"city\">" +
      std::to_string(spots.size()) + " picks in " + platform::escapeHtml(cityName) +
      "</p>\n<ul class=\"spots\">\n";
  for (const auto& spot : spots) {
    html += "<li><b>" + platform::escapeHtml(spot.title) + "</b><br><span class=\"kind\">" +
            platform::escapeHtml(spot.kind) + "</span> &middot; <span class=\"area\">" +
            platform::escapeHtml(spot.area) + "</span></li>\n";
  }
  return html +
         "</ul>\n<p class=\"credit\">Data \xC2\xA9 OpenStreetMap contributors "
         "(ODbL).</p>\n</body>\n</html>\n";
}

}  // namespace

std::map<std::string, std::string> htmlPages(
    const std::string& key, const std::string& cityName,
    const std::vector<std::vector<ProfileEntry>>& spotsByPicker) {
  const std::string folder = key + "html/";
  std::map<std::string, std::string> pages;
  const auto pickers = samplePickers();
  // Pages follow the picker list, not spotsByPicker. Extra lists are ignored, and pickers past its
  // end get the empty kNone. For example, 3 pickers and 2 lists give a third page reading "0
  // picks".
  for (std::size_t i = 0; i < pickers.size(); ++i) {
    static const std::vector<ProfileEntry> kNone;
    const auto& spots = i < spotsByPicker.size() ? spotsByPicker[i] : kNone;
    // The entry name comes from the picker's own profilePage(), so two pickers with the same page
    // name leave only the later page in the map.
    pages[folder + pickers[i].profilePage()] = profilePage(pickers[i], cityName, spots);
  }
  // The pages link "style.css" relatively, so the sheet must sit under the same folder prefix.
  pages[folder + "style.css"] = kStyleSheet;
  return pages;
}

}  // namespace guidegen
