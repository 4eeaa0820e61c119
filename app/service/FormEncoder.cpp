#include "app/service/FormEncoder.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// The value's text; empty for values a form cannot carry.
std::string valueText(const platform::PlistValue& value) {
  if (const auto* text = value.get<std::string>()) {
    return *text;
  }
  if (const auto* integer = value.get<std::int64_t>()) {
    return std::to_string(*integer);
  }
  if (const auto* real = value.get<double>()) {
    if (!std::isfinite(*real)) {
      return {};
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", *real);
    return buffer;
  }
  return {};
}

}  // namespace

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0f];
    }
  }
  return out;
}

std::string encodeFormFields(const FormFields& fields) {
  std::string body;
  for (const auto& [key, value] : fields) {
    const std::string text = valueText(value);
    if (text.empty()) {
      continue;
    }
    if (!body.empty()) {
      body += '&';
    }
    body += key;
    body += '=';
    body += percentEncode(text);
  }
  return body;
}
