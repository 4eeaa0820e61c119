/*
 * Produces the user's language list. A list forced by tests wins and is copied out under a mutex.
 * Otherwise LANGUAGE is split on colons; when that yields nothing, the first set locale variable
 * decides, with "en" as the last resort. The forced list and its mutex are function-local statics,
 * built on first use.
 */
#include "platform/locale/PreferredLanguages.h"

#include <unicode/locid.h>

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex& forcedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::vector<std::string>>& forcedLanguages() {
  static std::optional<std::vector<std::string>> languages;
  return languages;
}

bool namesALanguage(std::string_view language) {
  return !language.empty() && language != "C" && language != "POSIX";
}

std::vector<std::string> environmentLanguages() {
  std::vector<std::string> languages;
  if (const char* list = std::getenv("LANGUAGE"); list != nullptr) {
    std::string_view rest = list;
    // Each piece is cut down to its language, so "de_DE:fr::C" yields ["de", "fr"]: the empty
    // piece and "C" are dropped.
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      const std::string language = languageOfLocaleName(rest.substr(0, colon));
      if (namesALanguage(language)) {
        languages.push_back(language);
      }
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  if (!languages.empty()) {
    return languages;
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
      continue;
    }
    const std::string language = languageOfLocaleName(value);
    if (namesALanguage(language)) {
      return {language};
    }
    // Only the first non-empty variable is consulted, so LC_ALL=C with LANG=de_DE gives ["en"],
    // not ["de"].
    break;
  }
  return {"en"};
}

}  // namespace

std::string languageOfLocaleName(std::string_view localeName) {
  return std::string(localeName.substr(0, localeName.find_first_of("_-.@")));
}

std::vector<std::string> preferredLanguages() {
  {
    // The lock covers only the check and the copy. An empty forced list comes back empty, not as
    // ["en"].
    std::lock_guard lock(forcedMutex());
    if (forcedLanguages()) {
      return *forcedLanguages();
    }
  }
  return environmentLanguages();
}

void setPreferredLanguagesForTesting(std::optional<std::vector<std::string>> languages) {
  std::lock_guard lock(forcedMutex());
  forcedLanguages() = std::move(languages);
}

std::string currentLocaleIdentifier() {
  return icu::Locale::getDefault().getName();
}

}  // namespace platform
