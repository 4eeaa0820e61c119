/*
 * Byte-level string helpers for trimming, splitting, percent-coding, multi-name field lookup and
 * case-blind comparison. Results returned as string_view point into the caller's text and live
 * only as long as it does. The splitters copy their pieces into std::string.
 */
#include "shared/vxcc/base/text/TextUtils.h"

#include <cctype>

#include "shared/vxcc/base/text/HexNumber.h"

namespace {

constexpr std::string_view kTrimSet = " \t\r\n";

bool isAsciiAlphanumeric(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9');
}

bool isNameFieldSeparator(char byte) {
  return byte == '#' || byte == '/';
}

}  // namespace

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kTrimSet);
  // A text made only of blanks gives an empty view. For example, " a b\n" gives "a b".
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(kTrimSet);
  return text.substr(first, last - first + 1);
}

void splitString(std::vector<std::string>& pieces, std::string_view text,
                 std::string_view delimiters) {
  if (delimiters.empty()) {
    const std::string_view piece = trimmed(text);
    if (!piece.empty()) {
      pieces.emplace_back(piece);
    }
    return;
  }
  std::size_t start = 0;
  // The "<=" also visits the empty piece after a trailing delimiter, which trimming then drops.
  // After the last piece, start becomes size + 1 and the loop ends. For example, "a,,b " cut at
  // "," gives "a" and "b".
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(delimiters, start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view piece = trimmed(text.substr(start, end - start));
    if (!piece.empty()) {
      pieces.emplace_back(piece);
    }
    start = end + 1;
  }
}

std::vector<std::string> splitStringToVector(std::string_view text, std::string_view delimiters) {
  std::vector<std::string> pieces;
  splitString(pieces, text, delimiters);
  return pieces;
}

void splitLines(std::vector<std::string>& lines, std::string_view text, char delimiter) {
  lines.clear();
  std::size_t start = 0;
  // "<" visits no piece after a final delimiter. For example, "a\n\nb\n" gives "a", "" and "b".
  while (start < text.size()) {
    std::size_t end = text.find(delimiter, start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

void urlEncode(std::string_view text, std::string& out, std::string_view kept) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  // Reserves only the unescaped size; each escape adds two more bytes as it is written.
  out.reserve(out.size() + text.size());
  // Every printable byte that is neither a letter nor a digit is unsafe or
  // reserved in a URL, so only `kept` spares one of them from escaping.
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if (isAsciiAlphanumeric(value) || kept.find(byte) != std::string_view::npos) {
      out.push_back(byte);
      continue;
    }
    out.push_back('%');
    // Working on the unsigned value keeps high bytes at table indices 8 to 15. For example, a
    // space becomes "%20" and byte 0xE9 becomes "%E9".
    out.push_back(kHexDigits[value >> 4]);
    out.push_back(kHexDigits[value & 0x0F]);
  }
}

void urlDecode(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Fewer than two bytes after "%" end the decoding, keeping what was already appended. For
    // example, "a%2" gives "a".
    if (text.size() - i < 3) {
      return;
    }
    const int high = hexDigitValue(text[i + 1]);
    const int low = hexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) {
      return;
    }
    // For example, "%41" gives "A"; "%00" writes a NUL byte.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
}

bool findNameField(std::string_view text, int field, std::size_t& offset, std::size_t& length) {
  std::size_t start = 0;
  int current = 0;
  for (;;) {
    std::size_t end = start;
    // The outputs are set before each test, so on failure they describe the last field reached.
    while (end < text.size() && !isNameFieldSeparator(text[end])) {
      ++end;
    }
    offset = start;
    length = end - start;
    // A negative field number is already reached at field 0, so the answer is false with field 0
    // described.
    if (current >= field) {
      return current == field;
    }
    if (end == text.size()) {
      return false;
    }
    start = end + 1;
    ++current;
  }
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower needs a value that fits an unsigned char, so bytes above 127 are cast rather than
    // passed as negative chars.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}
