#include "shared/vxcc/router/server/RequestQuery.h"

#include "shared/vxcc/base/text/HexNumber.h"
#include "shared/vxcc/router/server/RequestApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

// Decodes bytes from `position` into `out` until a byte of `stops` or the end, leaving
// `position` on the stop. False at a control byte or a broken escape.
bool decodeUntil(std::string_view text, std::size_t& position, std::string_view stops,
                 std::string& out) {
  while (position < text.size() && stops.find(text[position]) == std::string_view::npos) {
    const char c = text[position];
    if (static_cast<unsigned char>(c) < 32) {
      return false;
    }
    if (c == '%') {
      if (text.size() - position < 3) {
        return false;
      }
      const int high = hexDigitValue(text[position + 1]);
      const int low = hexDigitValue(text[position + 2]);
      if (high < 0 || low < 0) {
        return false;
      }
      out.push_back(static_cast<char>(high * 16 + low));
      position += 3;
      continue;
    }
    out.push_back(c == '+' ? ' ' : c);
    ++position;
  }
  return true;
}

}  // namespace

int32_t parseRequestQuery(std::string_view text, RequestParameters& parameters) {
  parameters.clear();
  std::size_t position = 0;
  while (position < text.size()) {
    std::string key;
    std::string value;
    bool wellFormed = decodeUntil(text, position, "=&", key);
    if (wellFormed && position < text.size() && text[position] == '=') {
      ++position;
    }
    wellFormed = wellFormed && decodeUntil(text, position, "&", value);
    parameters.insert_or_assign(std::move(key), std::move(value));
    if (!wellFormed) {
      return kApiCodeInvalidValue;
    }
    if (position < text.size()) {
      ++position;  // the "&" that ended the value
    }
  }
  return kApiCodeSuccess;
}
