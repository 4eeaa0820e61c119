/*
 * Text helpers: a parser for semicolon-separated rows with quoting, a search that ignores case and
 * diacritics, profile addresses built from names, and a comparison of versions by their major and
 * minor numbers.
 */
#include "app/core/TextUtilities.h"

#include <utility>

#include "platform/text/LineBreaks.h"
#include "platform/text/TextNumbers.h"
#include "platform/text/UnicodeText.h"

std::vector<std::vector<std::string>> csvRows(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  auto endRow = [&] {
    if (!field.empty()) {
      row.push_back(std::exchange(field, {}));
    }
    if (!row.empty()) {
      rows.push_back(std::exchange(row, {}));
    }
    quoted = false;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // A run of line breaks counts as one break, so blank lines make no empty rows; inside quotes
    // the whole run is kept in the field.
    if (const std::size_t breakLength = platform::lineBreakLengthAt(text, i)) {
      std::size_t end = i + breakLength;
      while (const std::size_t more = platform::lineBreakLengthAt(text, end)) {
        end += more;
      }
      if (quoted) {
        field.append(text.substr(i, end - i));
      } else {
        endRow();
      }
      i = end;
    } else if (c == '"') {
      // A doubled quote inside quoted text is a literal quote: "a""b" gives a"b.
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        i += 2;
      } else {
        // A quote switches quoting anywhere in a field, so ab"c;d" reads as the single field
        // abc;d.
        quoted = !quoted;
        ++i;
      }
    } else if (c == ';') {
      ++i;
      if (quoted) {
        field += ';';
      } else {
        // Every separator adds the field, even an empty one, so "a;;b" gives three fields; only an
        // empty last field is dropped by endRow.
        row.push_back(std::exchange(field, {}));
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
          ++i;
        }
      }
    } else {
      field += c;
      ++i;
    }
  }
  endRow();
  return rows;
}

bool contains(std::string_view text, std::string_view other) {
  return platform::containsIgnoringCaseAndDiacritics(text, other);
}

std::string makeProfileUrl(std::string_view name) {
  std::string letters;
  for (char c : platform::lowercase(name)) {
    if (c >= 'a' && c <= 'z') {
      letters += c;
    }
  }
  return "profile://" + letters + ".html";
}

namespace {

// Any parts after the second are ignored: "2.10.3" gives (2, 10), and "3" gives (3, 0).
std::pair<std::int64_t, std::int64_t> majorMinor(std::string_view version) {
  const auto dot = version.find('.');
  if (dot == std::string_view::npos) {
    return {platform::integerValue(version), 0};
  }
  const auto rest = version.substr(dot + 1);
  return {platform::integerValue(version.substr(0, dot)),
          platform::integerValue(rest.substr(0, rest.find('.')))};
}

}  // namespace

bool versionNumberOlderThan(std::string_view version, std::string_view other) {
  const auto [major, minor] = majorMinor(version);
  const auto [otherMajor, otherMinor] = majorMinor(other);
  // For example, ("2.1", "1.9") is true and ("2.1", "2.1") is false.
  return otherMajor < major || (otherMajor == major && otherMinor < minor);
}
