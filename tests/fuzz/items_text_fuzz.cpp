// Label text from map tiles through the text rules and the glyph lookup of two faces: every
// input ends, and reordering grows a text by at most two bytes per opening bracket.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/items/fonts/AbstractFont.h"
#include "shared/vxcc/items/fonts/Utf8Decode.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "label text property broken: %s\n", what);
  std::abort();
}

const AbstractFont& faces() {
  static const auto font = std::make_unique<AbstractFont>(
      std::vector<std::string>{std::string(YPK_BUILT_STYLES) + "Common/DejaVuSans.ttf",
                               std::string(YPK_BUILT_STYLES) + "Common/DejaVuSans-Oblique.ttf"},
      1, 12.0f, true);
  return *font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string text(input);
  AbstractFont::reorderRightToLeft(text);
  std::size_t brackets = 0;
  for (const char c : input) {
    brackets += c == '(' ? 1 : 0;
  }
  if (text.size() > input.size() + 2 * brackets) {
    fail("reordered text grew");
  }
  std::vector<uint32_t> codePoints;
  decodeUtf8(text, codePoints);
  if (codePoints.size() > text.size()) {
    fail("more code points than bytes");
  }
  for (const uint32_t codePoint : codePoints) {
    AbstractFont::GlyphSlot slot = nullptr;
    const int32_t face = faces().loadGlyph(codePoint, 0, slot);
    if (face < -1 || face > 1 || (face >= 0) != (slot != nullptr)) {
      fail("glyph answer and slot disagree");
    }
  }
  return 0;
}
