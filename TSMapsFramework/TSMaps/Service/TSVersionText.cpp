/*
 * Converts version texts to unsigned numbers and back; isNewerVersion compares through the parse,
 * so isNewerVersion("10", "9") is true and any unparsable text counts as 0.
 */
#include "TSMapsFramework/TSMaps/Service/TSVersionText.h"

#include <charconv>

uint32_t versionNumberOfText(std::string_view text) {
  uint32_t value = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return 0;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string versionText(int version) {
  // The cast wraps negatives, so -1 gives "4294967295".
  return std::to_string(static_cast<uint32_t>(version));
}

bool isNewerVersion(std::string_view a, std::string_view b) {
  return versionNumberOfText(a) > versionNumberOfText(b);
}
