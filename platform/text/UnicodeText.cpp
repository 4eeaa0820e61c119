/*
 * Wraps ICU for UTF-8 checks, lower-casing and search folding: text is converted to ICU's UTF-16
 * strings, transformed and converted back. folded is the shared key for foldForSearch and
 * containsIgnoringCaseAndDiacritics, so both compare the same form.
 */
#include "platform/text/UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace platform {
namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::UnicodeString folded(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposed = fromUtf8(text);
  // Without the NFD instance the text is still stripped and case-folded, only undecomposed, so
  // precomposed letters keep their accents.
  if (U_SUCCESS(status)) {
    decomposed = nfd->normalize(decomposed, status);
  }
  icu::UnicodeString bare;
  for (std::int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    // Only nonspacing marks are dropped; after NFD "è" is "e" plus a combining grave, and the
    // grave goes.
    if (u_charType(c) != U_NON_SPACING_MARK) {
      bare.append(c);
    }
    i += U16_LENGTH(c);
  }
  return bare.foldCase(U_FOLD_CASE_DEFAULT);
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    // U8_NEXT reads one code point and yields a negative value for any ill-formed one.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      return false;
    }
  }
  return true;
}

std::string withValidUtf8(std::string_view text) {
  // Well-formed input comes back as a plain copy, skipping the per-code-point rebuild.
  if (isValidUtf8(text)) {
    return std::string(text);
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::string out;
  out.reserve(text.size());
  std::int64_t i = 0;
  while (i < length) {
    const std::int64_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      // Each ill-formed unit U8_NEXT reports becomes one U+FFFD, and U8_NEXT has already moved i
      // past it, so the loop always advances.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return out;
}

std::string lowercase(std::string_view text) {
  return toUtf8(fromUtf8(text).toLower(icu::Locale::getRoot()));
}

std::string foldForSearch(std::string_view text) {
  return toUtf8(folded(text));
}

bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view needle) {
  const icu::UnicodeString foldedNeedle = folded(needle);
  // Tested after folding, so a needle of only combining marks, which folds to nothing, is never
  // found either.
  if (foldedNeedle.isEmpty()) {
    return false;
  }
  return folded(text).indexOf(foldedNeedle) >= 0;
}

}  // namespace platform
