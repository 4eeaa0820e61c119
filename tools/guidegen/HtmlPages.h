#pragma once

#include <map>
#include <string>
#include <vector>

namespace guidegen {

// A spot as a picker's profile page lists it.
struct ProfileEntry {
  std::string title;
  std::string kind;
  std::string area;
};

// The guide's HTML pages by archive entry name, all under "<key>html/": one profile
// page per sample picker listing `spotsByPicker[i]` for picker i, and the style sheet
// "style.css" the pages link to.
std::map<std::string, std::string> htmlPages(
    const std::string& key, const std::string& cityName,
    const std::vector<std::vector<ProfileEntry>>& spotsByPicker);

}  // namespace guidegen
