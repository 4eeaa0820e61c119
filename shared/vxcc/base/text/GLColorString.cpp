/*
 * Parses a hexadecimal colour text into a GLColor. Each two-character pair goes through
 * parseHexNumber and is scaled to 0..1, so "FF8000" gives red 1, green about 0.502 and blue 0.
 */
#include "shared/vxcc/base/text/GLColorString.h"

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/text/HexNumber.h"

namespace {

constexpr std::size_t kRgbLength = 6;
constexpr std::size_t kRgbaLength = 8;

float channel(std::string_view text, std::size_t offset) {
  return static_cast<float>(parseHexNumber(text.substr(offset, 2))) / 255.0f;
}

}  // namespace

void GLColorString(std::string_view text, GLColor& colour) {
  if (text.size() < kRgbLength) {
    // The "%.*s" precision stops printing at the view's size, so the text needs no terminator. An
    // empty view may have no data pointer, hence the literal.
    const char* shown = text.empty() ? "" : text.data();
    engineLog(EngineLogModule::Styler, "GLColorString = %.*s, length = %ld",
              static_cast<int>(text.size()), shown, static_cast<long>(text.size()));
    return;
  }
  colour.r = channel(text, 0);
  colour.g = channel(text, 2);
  colour.b = channel(text, 4);
  colour.a = text.size() == kRgbaLength ? channel(text, 6) : 1.0f;
}

void GLColorString(const char* text, GLColor& colour) {
  GLColorString(text == nullptr ? std::string_view() : std::string_view(text), colour);
}
