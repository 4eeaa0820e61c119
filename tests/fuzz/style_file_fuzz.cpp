// Loads a style file's text as a load does after reading the file, and holds the load to
// what it may cost: a load that is accepted stores every record within range and stays
// within the style caps, counted by what it really stored; a refused load leaves the
// collection's previous style in place; and either way the heap grows by no more than
// the build cap plus the document tree an input of this size parses into, measured
// outside the loader's own accounting.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "tests/support/AllocationMeter.h"

namespace {

// The parsed document of an input: jsoncpp takes some 40 bytes per input byte for the
// densest texts (arrays of empty objects); the load's own copies are under the build cap.
constexpr std::size_t kTreeBytesPerInputByte = 64;
constexpr std::size_t kFixedBytes = 4u * 1024u * 1024u;

// Stands for the style a collection had before the input's load.
constexpr std::string_view kPreviousStyle = R"({"style": [{"id": "7.18"}]})";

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

void checkCost(const StyleContent& content) {
  const StyleContent::Cost& cost = content.cost;
  if (cost.records != content.styles.size() + content.attributeStyles.size()) {
    fail("the records counted are not the records stored");
  }
  if (cost.records > DecodeLimits::kStyleRecords || cost.bytes > DecodeLimits::kStyleBuildBytes ||
      cost.imagePixels > DecodeLimits::kStyleImagePixels) {
    fail("an accepted style past a cap");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Detail and density come from the first byte, so all of them are tried.
  const uint32_t detail = size > 0 ? data[0] % 5 : 0;
  const int32_t density = size > 0 ? data[0] / 5 % 7 : 0;
  StyleCollection style;
  style.prepareLoad(0, "fuzz/", "fuzz/style.json", detail, density);
  if (!style.loadFromText(kPreviousStyle)) {
    fail("the previous style is refused");
  }
  const auto previous = style.snapshot();
  bool accepted = false;
  std::size_t growth = 0;
  {
    const allocation_meter::PeakScope scope;
    accepted = style.loadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    growth = scope.growth();
  }
  if (growth > DecodeLimits::kStyleBuildBytes + kTreeBytesPerInputByte * size + kFixedBytes) {
    fail("the load's heap grew past the build cap and the document's tree");
  }
  const auto content = style.snapshot();
  if (!accepted) {
    if (content != previous) {
      fail("a refused style replaced the previous one");
    }
    return 0;
  }
  checkRecords(content->styles);
  checkRecords(content->attributeStyles);
  checkCost(*content);
  for (uint32_t level = 0; level < 5; ++level) {
    style.maxFunctionalClass(level, 25);
  }
  return 0;
}
