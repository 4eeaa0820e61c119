// Arbitrary bytes as a map-version list: every kept record has a version, fields
// within their limits, and the list is sorted newest first.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shared/vxcc/data/versions/MapVersionList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto records = parseMapVersionList(text);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const MapVersionRecord& record = records[i];
    if (record.version == 0 || record.baseURL.size() > 255 || record.routerVersion.size() > 31 ||
        (i > 0 && records[i - 1].version < record.version)) {
      std::fprintf(stderr, "map version list property broken at record %zu\n", i);
      std::abort();
    }
  }
  return 0;
}
