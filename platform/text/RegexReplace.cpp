#include "platform/text/RegexReplace.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <memory>

namespace platform {

namespace {

// In ICU's units (about ten thousand matcher steps each) for one search: far more than a
// page of text needs, and a few hundred milliseconds at worst.
constexpr std::int32_t kMatchTimeLimit = 5000;
// The heap ICU may take for backtracking in one search.
constexpr std::int32_t kMatchStackBytes = 8 * 1024 * 1024;

icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

}  // namespace

std::optional<std::string> replaceAllMatches(std::string_view text, std::string_view pattern,
                                             std::string_view replacement, std::string& error) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 2) ||
      pattern.size() > static_cast<std::size_t>(INT32_MAX / 2)) {
    error = "text too long";
    return std::nullopt;
  }
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(fromUtf8(pattern), 0, parseError, status));
  if (U_FAILURE(status) || compiled == nullptr) {
    error = u_errorName(status);
    return std::nullopt;
  }
  const icu::UnicodeString input = fromUtf8(text);
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
  if (U_FAILURE(status) || matcher == nullptr) {
    error = u_errorName(status);
    return std::nullopt;
  }
  matcher->setTimeLimit(kMatchTimeLimit, status);
  matcher->setStackLimit(kMatchStackBytes, status);
  const icu::UnicodeString replaced = matcher->replaceAll(fromUtf8(replacement), status);
  if (U_FAILURE(status)) {
    error = u_errorName(status);
    return std::nullopt;
  }
  std::string out;
  replaced.toUTF8String(out);
  return out;
}

std::string quotedRegexLiteral(std::string_view text) {
  std::string out = "\\Q";
  std::size_t start = 0;
  for (std::size_t end = text.find("\\E"); end != std::string_view::npos;
       end = text.find("\\E", start)) {
    // Close the quote, write the backslash escaped, reopen it before the "E".
    out.append(text.substr(start, end - start));
    out += "\\E\\\\\\QE";
    start = end + 2;
  }
  out.append(text.substr(start));
  out += "\\E";
  return out;
}

}  // namespace platform
