// Any blob is either refused or decodes to fields that the map compiler's
// writer encodes into a blob decoding to the same fields.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/KeyedBlobCache.h"
#include "tools/mapc/format/TextBlobWriter.h"

namespace {

// The same key is used for insertion and every field lookup.
constexpr std::int32_t kKey = 1;

// Takes the bytes by value because MemoryStream needs a mutable pointer into storage that lives
// until return. Fields are read from number 1 upward and stop at the first one getField refuses.
std::vector<std::string> decode(std::string bytes, bool& accepted) {
  KeyedBlobCache cache;
  MemoryStream blob(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  accepted = cache.insert(blob, kKey);
  std::vector<std::string> fields;
  std::string field;
  for (std::int32_t number = 1; cache.getField(number, field, kKey); ++number) {
    fields.push_back(field);
  }
  return fields;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "keyed blob cache property broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bool accepted = false;
  const std::vector<std::string> fields =
      decode(std::string(reinterpret_cast<const char*>(data), size), accepted);
  if (!accepted) {
    if (!fields.empty()) {
      fail("a refused blob left fields behind");
    }
    return 0;
  }
  mapc::TextBlobWriter writer;
  for (const std::string& field : fields) {
    if (field.size() > KeyedBlobCache::kMaxStringLength) {
      fail("a decoded field is too long");
    }
    if (!writer.append(field)) {
      fail("the writer refused a decoded field");
    }
  }
  bool reaccepted = false;
  // The vector comparison requires the same count, order and contents of fields, and the rewritten
  // blob must also be accepted.
  if (decode(writer.bytes(), reaccepted) != fields || !reaccepted) {
    fail("the re-encoded blob decodes differently");
  }
  return 0;
}
