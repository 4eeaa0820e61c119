#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The user's preferred languages, most preferred first, as language codes ("de" of
// "de_DE.UTF-8"): the entries of LANGUAGE (a colon-separated list) when it names any,
// else the language of the first of LC_ALL, LC_MESSAGES and LANG that is set to
// something other than "C" or "POSIX"; ["en"] when nothing names a language. Tests
// set the list.
std::vector<std::string> preferredLanguages();

// The language part of a locale name: what comes before the first "_", "-", "." or "@".
std::string languageOfLocaleName(std::string_view localeName);

// A fixed list for tests (an empty list stands for none); nullopt goes back to the
// environment.
void setPreferredLanguagesForTesting(std::optional<std::vector<std::string>> languages);

// The identifier of the current locale, as ICU's default locale names it ("de_DE").
std::string currentLocaleIdentifier();

}  // namespace platform
