// Reads any bytes as the stored form of a download item. Nothing may crash, and once
// written (where a size that held nothing becomes "", which reads back as 0) an item
// must write and read back to the same form.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "maptools/download/TSTDownloadObjectHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto item = TSTDownloadObjectHelper::objectForJSON(text);
  if (item == nullptr) {
    return 0;
  }
  item->getTotalSize();
  item->isFullyDownloaded();
  item->description();
  const auto again = TSTDownloadObjectHelper::objectForJSON(item->objectToJson());
  const std::string written = again != nullptr ? again->objectToJson() : std::string();
  const auto third = TSTDownloadObjectHelper::objectForJSON(written);
  if (again == nullptr || third == nullptr || third->objectToJson() != written) {
    std::fprintf(stderr, "a stored item does not read back as written\n");
    std::abort();
  }
  return 0;
}
