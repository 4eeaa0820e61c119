// Journals of every step, mutated: loading never crashes and never trusts a journal that
// names an unsafe key or code.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/core/CityKey.h"
#include "app/service/InstallJournal.h"
#include "platform/files/FileOperations.h"
#include "platform/plist/PlistFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Parsed from memory through the same reader the journal uses.
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("ypk-journal-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  const auto file = folder / "journal.plist";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  if (const auto parsed = platform::readPlistFile(file)) {
    if (const auto entry = InstallJournal::entryFromPlist(*parsed)) {
      if (!isSafeCityKey(entry->cityKey) ||
          (!entry->mapCode.empty() && !platform::isPlainPathComponent(entry->mapCode)) ||
          !InstallJournal::isKnownStep(entry->step)) {
        __builtin_trap();
      }
      const auto again = InstallJournal::entryFromPlist(InstallJournal::plistFromEntry(*entry));
      if (!again || again->cityKey != entry->cityKey || again->step != entry->step) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
