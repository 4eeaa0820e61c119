/*
 * Turns ordered form fields into a URL-encoded body; valueText decides per value whether it is
 * sent and as what text, and encodeFormFields joins the kept pairs.
 */
#include "app/service/FormEncoder.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/text/PercentEncoding.h"

namespace {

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
    // "%.15g" keeps up to 15 significant digits, so 0.5 gives "0.5" and 1e20 gives "1e+20"; 32
    // bytes holds any such result.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", *real);
    return buffer;
  }
  return {};
}

}  // namespace

std::string encodeFormFields(const FormFields& fields) {
  std::string body;
  for (const auto& [key, value] : fields) {
    const std::string text = valueText(value);
    if (text.empty()) {
      continue;
    }
    // The separator goes only between kept fields, so a skipped first field leaves no leading "&".
    if (!body.empty()) {
      body += '&';
    }
    body += key;
    body += '=';
    body += platform::percentEncode(text);
  }
  return body;
}
