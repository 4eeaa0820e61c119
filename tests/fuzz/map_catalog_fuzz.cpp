// Parses any bytes as a map package catalog and walks everything it made: lookups,
// the world tree and the items built from each package. Nothing may crash, and every
// package kept must have a code that can name a folder.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "maptools/catalog/TSTMapsObject.h"
#include "platform/files/FileOperations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto catalog = TSTMapsObject::convertFromJSON(text);
  for (const auto& package : catalog->packages()) {
    if (!package->packageCode() || !platform::isPlainPathComponent(*package->packageCode())) {
      std::fprintf(stderr, "a package without a plain code was kept\n");
      std::abort();
    }
    if (catalog->packageForCode(package->packageCode()) == nullptr) {
      std::fprintf(stderr, "a kept package cannot be found by its code\n");
      std::abort();
    }
    package->childObjects();
    package->parentObject();
    package->nameForLanguageCode("en");
  }
  return 0;
}
