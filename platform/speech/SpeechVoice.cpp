/*
 * Maps a locale to an installed espeak-ng language code by binary search, which relies on the
 * installed list being sorted.
 */
#include "platform/speech/SpeechVoice.h"

#include <algorithm>

#include "platform/speech/EspeakEngine.h"

namespace platform {
namespace {

bool installed(const std::string& code) {
  const auto& languages = espeak::voiceLanguages();
  return std::binary_search(languages.begin(), languages.end(), code);
}

}  // namespace

std::optional<SpeechVoice> SpeechVoice::withLanguage(std::string_view locale) {
  std::string code;
  for (const char c : locale) {
    // Lowercases ASCII letters and turns underscores into hyphens, so "en_US" becomes "en-us".
    code += c == '_' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  const std::string language = code.substr(0, code.find('-'));
  std::string identifier;
  if (language == "en") {
    identifier = code == "en-us" ? "en-us" : "en";
  } else if (installed(code)) {
    identifier = code;
  } else {
    // A regional code without an installed voice falls back to its language, so "de-at" becomes
    // "de"; an empty locale gives an empty code, which is rejected below.
    identifier = language;
  }
  if (identifier.empty() || !installed(identifier)) {
    return std::nullopt;
  }
  return SpeechVoice(std::string(locale), identifier);
}

}  // namespace platform
