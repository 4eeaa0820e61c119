/*
 * Percent-encodes text byte by byte, keeping either the unreserved set alone or that set plus the
 * address structure characters, and decodes "%XX" back. Both directions work on raw bytes, so a
 * multi-byte UTF-8 character becomes one escape per byte. queryString builds on the stricter
 * percentEncode.
 */
#include "platform/text/PercentEncoding.h"

#include "platform/text/HexDigit.h"

namespace platform {
namespace {

// Indexed by a byte's high and low nibble; upper case, so 0xC3 gives "%C3".
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool isAddressCharacter(unsigned char c) {
  static constexpr std::string_view kStructure = ":/?#[]@!$&'()*+,;=";
  return isUnreserved(c) || kStructure.find(static_cast<char>(c)) != std::string_view::npos;
}

// Keep is any predicate on the unsigned byte; the reserve is only a lower bound, since each
// escaped byte takes three characters.
template <typename Keep>
std::string encodeExcept(std::string_view text, Keep keep) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 0x0f];
    }
  }
  return out;
}

}  // namespace

std::string percentEncode(std::string_view text) {
  return encodeExcept(text, isUnreserved);
}

std::string queryString(const std::map<std::string, std::string>& parameters) {
  std::string query;
  for (const auto& [key, value] : parameters) {
    if (!query.empty()) {
      query += '&';
    }
    query += percentEncode(key);
    query += '=';
    query += percentEncode(value);
  }
  return query;
}

std::string percentEncodeUrl(std::string_view url) {
  return encodeExcept(url, isAddressCharacter);
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits are checked before anything is consumed, so a trailing "%4" or "%G1" is copied
    // as it stands.
    if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
        hexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace platform
