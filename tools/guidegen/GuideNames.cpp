/*
 * Derives the folder keys, file slugs and page names the guide writer uses from city, spot and
 * picker names. Each works on bytes after the platform's lowercasing or search folding.
 */
#include "tools/guidegen/GuideNames.h"

#include <algorithm>

#include "platform/text/UnicodeText.h"

namespace guidegen {
namespace {

constexpr std::size_t kMaxSlugBytes = 80;

}  // namespace

std::string cityKey(std::string_view cityName) {
  std::string key = platform::lowercase(cityName);
  // Only the ASCII space is removed; other whitespace stays in the key.
  std::erase(key, ' ');
  return key;
}

std::string capitalisedKey(std::string_view key) {
  std::string out = platform::lowercase(key);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') {
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  }
  return out;
}

std::string slug(std::string_view name) {
  std::string out;
  // A run of any other bytes collapses into one '-', none is added at the start, and trailing ones
  // are trimmed, so folded "bar & grill" gives "bar-grill".
  for (unsigned char c : platform::foldForSearch(name)) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep) {
      out += static_cast<char>(c);
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') {
    out.pop_back();
  }
  // Cutting at 80 bytes can end on a '-', hence the second trim.
  if (out.size() > kMaxSlugBytes) {
    out.resize(kMaxSlugBytes);
    while (!out.empty() && out.back() == '-') {
      out.pop_back();
    }
  }
  return out.empty() ? "spot" : out;
}

std::string profilePageName(std::string_view fullName) {
  std::string letters;
  for (char c : platform::lowercase(fullName)) {
    if (c >= 'a' && c <= 'z') {
      letters += c;
    }
  }
  return letters + ".html";
}

}  // namespace guidegen
