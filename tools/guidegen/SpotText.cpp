/*
 * Builds a spot's HTML article: a heading paragraph with name, kind and area, a list of the facts
 * that are not empty, then the map data credit. All map text passes through escapeHtml.
 */
#include "tools/guidegen/SpotText.h"

#include <utility>

#include "platform/text/HtmlEscape.h"
#include "tools/guidegen/GuideNames.h"

namespace guidegen {
namespace {

constexpr const char* kCredit = "Data \xC2\xA9 OpenStreetMap contributors (ODbL).";

bool isWebAddress(const std::string& text) {
  return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

// Underscores become blanks, so "fast_food" reads "fast food".
std::string kindText(std::string kind) {
  for (char& c : kind) {
    if (c == '_') {
      c = ' ';
    }
  }
  return kind;
}

}  // namespace

std::string spotArticle(const SpotFacts& facts) {
  std::string html = "<p><b>" + platform::escapeHtml(facts.name) + "</b>";
  if (!facts.kind.empty()) {
    html += ", " + platform::escapeHtml(kindText(facts.kind));
  }
  html += " in " + platform::escapeHtml(facts.area) + ".</p>\n";

  // The order here is the order of the list items; empty values are left out.
  const std::pair<const char*, std::string> lines[] = {
      {"Address", facts.address},
      {"Opening hours", facts.opening},
      {"Phone", facts.phone},
      {"Cuisine", kindText(facts.cuisine)},
  };
  std::string items;
  for (const auto& [label, value] : lines) {
    if (!value.empty()) {
      items += std::string("<li>") + label + ": " + platform::escapeHtml(value) + "</li>\n";
    }
  }
  const std::string& website = facts.website;
  if (!website.empty()) {
    // Only web addresses become links; anything else a map entry holds stays text.
    items += isWebAddress(website) ? "<li>Web: <a href=\"" + platform::escapeHtml(website) + "\">" +
                                         platform::escapeHtml(website) + "</a></li>\n"
                                   : "<li>Web: " + platform::escapeHtml(website) + "</li>\n";
  }
  // No list is written when every fact is empty.
  if (!items.empty()) {
    html += "<ul>\n" + items + "</ul>\n";
  }
  return html + "<p class=\"credit\">" + kCredit;
}

}  // namespace guidegen
