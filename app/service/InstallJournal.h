#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

// What a run of the installer has done so far, kept in "install-journal.plist" in the
// Library folder so that the next start can resume or undo a run a kill cut short.
// Every change is written at once, atomically. Safe from any thread.
class InstallJournal {
 public:
  enum class Kind { Install, Update };

  struct Entry {
    Kind kind = Kind::Install;
    std::string cityKey;
    std::string cityId;
    // Empty when the city has no map code.
    std::string mapCode;
    // One of the installer's step names.
    std::string step;
    // When each stage's first request was sent, by "articles", "map", "pages".
    std::map<std::string, platform::PlistDate> requestTimes;
    // This run's package installation answered 0.
    bool packageInstalled = false;
    // An update's pending flags by their record keys.
    std::map<std::string, bool> pendingFlags;
  };

  static constexpr const char* kFileName = "install-journal.plist";

  explicit InstallJournal(std::filesystem::path libraryFolder);

  // The entry on disk, read at start before any write. A file that cannot be read as a
  // journal, or names an unsafe city key or map code or an unknown step, is kept aside,
  // logged, and read as none. Temporary files a kill left in the middle of a write are
  // removed.
  std::optional<Entry> load();
  // Replaces the entry and writes it.
  void begin(Entry entry);
  void setStep(std::string_view step);
  void setRequestTime(const std::string& stage, platform::PlistDate time);
  void setPackageInstalled(bool installed);
  std::optional<Entry> current() const;
  // Removes the file and forgets the entry.
  void clear();

  const std::filesystem::path& path() const { return path_; }

  static bool isKnownStep(std::string_view step);
  static std::optional<Entry> entryFromPlist(const platform::PlistValue& value);
  static platform::PlistValue plistFromEntry(const Entry& entry);

 private:
  void writeLocked();

  std::filesystem::path path_;
  mutable std::mutex mutex_;
  std::optional<Entry> entry_;
};
