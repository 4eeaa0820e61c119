// Loads a style file's text as a load does after reading the file: the load ends, and every
// record's code and zoom stay within range.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shared/vxcc/style/StyleCollection.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "style load property broken: %s\n", what);
  std::abort();
}

void checkRecords(const StyleContent::RecordMap& records) {
  for (const auto& [key, record] : records) {
    if (record->zoom > VXStyle::kMaxZoom || record->code > 32767 ||
        key != StyleContent::recordKey(record->code, record->zoom)) {
      fail("a record outside the codes and zooms");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Detail and density come from the first byte, so all of them are tried.
  const uint32_t detail = size > 0 ? data[0] % 5 : 0;
  const int32_t density = size > 0 ? data[0] / 5 % 7 : 0;
  StyleCollection style;
  style.prepareLoad(0, "fuzz/", "fuzz/style.json", detail, density);
  style.loadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto content = style.snapshot();
  checkRecords(content->styles);
  checkRecords(content->attributeStyles);
  for (uint32_t level = 0; level < 5; ++level) {
    style.maxFunctionalClass(level, 25);
  }
  return 0;
}
