/*
 * Turns OSM name tags into the multi-name texts of the map files. cleanNameValue replaces control
 * bytes and separator characters and cuts the text to the byte limit. multiNameText cleans the
 * local name and each language name, using the local name where a language is missing, then joins
 * them and appends the numbers suffix.
 */
#include "tools/mapc/compile/NameText.h"

#include <array>

namespace mapc {

namespace {

constexpr size_t kMaxTextBytes = 1023;
constexpr std::array<const char*, 7> kLanguageKeys = {"name:en", "name:de", "name:fr", "name:it",
                                                      "name:es", "name:ru", "name:tr"};

}  // namespace

std::string cleanNameValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32) {
      out += ' ';
    } else if (c == '/' || c == '#' || c == '$') {
      out += '-';
    } else {
      out += c;
    }
  }
  // out[cut] is the first byte to drop. If it is a UTF-8 continuation byte, the cut moves back to
  // the start of that character, so the result can be shorter than 1,023 bytes.
  if (out.size() > kMaxTextBytes) {
    size_t cut = kMaxTextBytes;
    // Step back over continuation bytes so a character is never split.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    out.resize(cut);
  }
  return out;
}

std::string multiNameText(const OsmTags& tags, const std::string& numbers) {
  const char* localValue = tags.get("name");
  if (localValue == nullptr) {
    return {};
  }
  const std::string local = cleanNameValue(localValue);
  std::array<std::string, 7> languages;
  bool differs = false;
  for (size_t i = 0; i < kLanguageKeys.size(); ++i) {
    const char* value = tags.get(kLanguageKeys[i]);
    languages[i] = value != nullptr ? cleanNameValue(value) : local;
    differs = differs || languages[i] != local;
  }
  if (!differs && numbers.empty()) {
    return local;
  }
  std::string text = local;
  for (const std::string& language : languages) {
    text += '/';
    text += language;
  }
  text += "//";  // fields 8 and 9 stay empty
  text += '/';
  text += local;
  // When the joined text would be too long, only the local name is returned, and the numbers are
  // dropped as well.
  if (text.size() + numbers.size() > kMaxTextBytes) {
    return local;
  }
  return text + numbers;
}

}  // namespace mapc
