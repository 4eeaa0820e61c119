// Feeds outside bytes to the guide store's parsers: the first byte chooses the
// catalog loader, the spot record mapping or the semicolon row reader.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "app/core/DataManager.h"
#include "app/core/SpotImport.h"
#include "app/core/TextUtilities.h"
#include "app/core/YPKDataModel.h"
#include "platform/json/JsonValue.h"
#include "tests/platform/files/ScratchFolder.h"

namespace {

// Built once and reused for every input: a scratch folder, defaults file, store and data model.
struct Harness {
  ScratchFolder scratch;
  platform::UserDefaults defaults{scratch / "defaults.plist"};
  std::unique_ptr<DataManager> store;
  std::shared_ptr<const platform::ManagedObjectModel> model = makeYPKDataModel();

  Harness() {
    // An empty bundle: the loader reads only what the fuzzer writes.
    std::filesystem::create_directories(scratch / "bundle");
    // The store's container and bundle both sit in the scratch folder, so nothing outside it is
    // read or written.
    store = std::make_unique<DataManager>(platform::AppFolders(scratch / "container"),
                                          platform::Bundle(scratch / "bundle"), defaults);
  }
};

// A function-local static builds the harness on first use and keeps it for every later input.
Harness& harness() {
  static Harness instance;
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the parser, so an empty input has nothing to feed.
  if (size == 0) {
    return 0;
  }
  // The rest of the input, after the selector byte, is the text handed to the chosen parser.
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      auto& h = harness();
      std::ofstream(h.store->applicationDocumentsPath() / "cities.json",
                    std::ios::binary | std::ios::trunc)
          << text;
      // Whatever was written, every key left in the loaded catalog must pass isSafeCityKey.
      // Trapping makes the fuzzer report the input that broke this.
      h.store->loadCities();
      if (h.store->config()) {
        for (const auto& [key, value] : *h.store->config()) {
          if (!isSafeCityKey(key)) {
            __builtin_trap();
          }
        }
      }
      break;
    }
    case 1: {
      // Only text that parses as JSON reaches the spot mapping, applied to a fresh spot object.
      const auto parsed = platform::parseJson(text);
      if (parsed) {
        platform::ManagedObject spot(*harness().model->entity(kSpotEntity), 0);
        applySpotRecord(*parsed, spot);
      }
      break;
    }
    default:
      // The row reader only has to return without crashing, so its result is ignored.
      csvRows(text);
      break;
  }
  return 0;
}
