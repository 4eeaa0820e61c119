/*
 * Decodes form-encoded text. decodeFormText turns one name or value into bytes; decodeForm splits
 * a body on "&" and "=" and rejects anything malformed instead of guessing.
 */
#include "tools/guideservice/FormBody.h"

#include <algorithm>

#include "platform/text/HexDigit.h"

namespace standin {

std::optional<std::string> decodeFormText(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] == '+') {
      out += ' ';
    } else if (part[i] == '%') {
      // Two characters must follow "%": "a%4" fails because only one does.
      if (i + 2 >= part.size()) {
        return std::nullopt;
      }
      const int high = platform::hexDigitValue(part[i + 1]);
      const int low = platform::hexDigitValue(part[i + 2]);
      if (high < 0 || low < 0) {
        return std::nullopt;
      }
      // Example: "%2B" gives 2·16 + 11 = 43, a literal "+", unlike a bare "+", which decodes to a
      // blank.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += part[i];
    }
  }
  return out;
}

std::optional<std::map<std::string, std::string>> decodeForm(std::string_view body) {
  std::map<std::string, std::string> fields;
  if (body.empty()) {
    return fields;
  }
  std::size_t start = 0;
  // Using `<=` makes a trailing "&" produce one more, empty field, so "a=1&" is refused rather
  // than read as {a: "1"}.
  while (start <= body.size()) {
    const std::size_t end = std::min(body.find('&', start), body.size());
    const std::string_view field = body.substr(start, end - start);
    const std::size_t equals = field.find('=');
    if (field.empty() || equals == std::string_view::npos) {
      return std::nullopt;
    }
    auto name = decodeFormText(field.substr(0, equals));
    auto value = decodeFormText(field.substr(equals + 1));
    // emplace fails for a repeated name, and that refuses the whole body.
    if (!name || !value || !fields.emplace(std::move(*name), std::move(*value)).second) {
      return std::nullopt;
    }
    start = end + 1;
  }
  return fields;
}

}  // namespace standin
