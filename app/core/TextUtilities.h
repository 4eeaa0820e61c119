#pragma once

#include <string>
#include <string_view>
#include <vector>

// Rows of ";"-separated fields quoted with '"'. Runs of line breaks end a row
// outside quotes; blanks and tabs after a separator are skipped; empty trailing
// fields and empty rows are dropped; an unterminated quote takes the rest of the
// text. Linear in the length of the text.
std::vector<std::vector<std::string>> csvRows(std::string_view text);

// Whether `text` holds `other`, ignoring case and diacritics.
bool contains(std::string_view text, std::string_view other);

// "profile://<letters a-z of the lower-cased text>.html".
std::string makeProfileUrl(std::string_view name);

// Whether `other` is an OLDER version than `version` (note the direction: the
// argument is compared against the receiver). Major and minor numbers are the first
// two "."-separated parts read as integers; a missing part counts as 0.
bool versionNumberOlderThan(std::string_view version, std::string_view other);
