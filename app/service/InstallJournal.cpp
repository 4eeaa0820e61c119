/*
 * Keeps one installer journal entry in memory and mirrors it to a plist file. load runs at start:
 * it removes interrupted temporary writes, reads the file and accepts it only if entryFromPlist
 * validates every field, otherwise sets it aside. begin replaces the entry, and the setters change
 * one field and rewrite the whole file; without an entry from begin or load they do nothing. clear
 * forgets the entry and deletes the file; every public method holds the mutex.
 */
#include "app/service/InstallJournal.h"

#include <system_error>

#include "app/core/CityKey.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/service/CityInstaller.h"
#include "platform/files/FileOperations.h"
#include "platform/plist/FileIO.h"
#include "platform/plist/PlistFile.h"

namespace fs = std::filesystem;

namespace {

// Produces exactly the two texts entryFromPlist accepts for "kind".
const char* kindName(InstallJournal::Kind kind) {
  return kind == InstallJournal::Kind::Install ? "install" : "update";
}

// Null both when the key is absent and when its value is not text.
const std::string* text(const platform::PlistDictionary& d, const char* key) {
  const auto found = d.find(key);
  return found == d.end() ? nullptr : found->second.get<std::string>();
}

}  // namespace

InstallJournal::InstallJournal(fs::path libraryFolder) : path_(std::move(libraryFolder) / kFileName) {}

bool InstallJournal::isKnownStep(std::string_view step) {
  // "start" is accepted besides the installer's step names, as the step a journal may hold before
  // any named step began.
  for (const char* known :
       {"start", InstallStep::kArticles, InstallStep::kImport, InstallStep::kImages,
        InstallStep::kMap, InstallStep::kPackageInstall, InstallStep::kPages,
        InstallStep::kRegister, InstallStep::kJournalClear}) {
    if (step == known) {
      return true;
    }
  }
  return false;
}

std::optional<InstallJournal::Entry> InstallJournal::entryFromPlist(const platform::PlistValue& value) {
  const auto* root = value.get<platform::PlistDictionary>();
  if (root == nullptr) {
    return std::nullopt;
  }
  const auto* kind = text(*root, "kind");
  const auto* key = text(*root, "cityKey");
  const auto* id = text(*root, "cityId");
  const auto* code = text(*root, "mapCode");
  const auto* step = text(*root, "step");
  // All five text fields are required; the city key must pass isSafeCityKey, and the map code may
  // be empty (no map) but otherwise must be a plain path component. Any failure rejects the whole
  // file, not just the field.
  if (kind == nullptr || (*kind != "install" && *kind != "update") || key == nullptr ||
      !isSafeCityKey(*key) || id == nullptr || code == nullptr ||
      (!code->empty() && !platform::isPlainPathComponent(*code)) || step == nullptr ||
      !isKnownStep(*step)) {
    return std::nullopt;
  }
  Entry entry;
  entry.kind = *kind == "install" ? Kind::Install : Kind::Update;
  entry.cityKey = *key;
  entry.cityId = *id;
  entry.mapCode = *code;
  entry.step = *step;
  // The three remaining fields are optional and keep their defaults when absent, but one present
  // with the wrong type, or holding a single wrongly typed item, rejects the entry.
  if (const auto times = root->find("requestTimes"); times != root->end()) {
    const auto* dictionary = times->second.get<platform::PlistDictionary>();
    if (dictionary == nullptr) {
      return std::nullopt;
    }
    for (const auto& [stage, time] : *dictionary) {
      const auto* date = time.get<platform::PlistDate>();
      if (date == nullptr) {
        return std::nullopt;
      }
      entry.requestTimes.emplace(stage, *date);
    }
  }
  if (const auto installed = root->find("packageInstalled"); installed != root->end()) {
    const auto* flag = installed->second.get<bool>();
    if (flag == nullptr) {
      return std::nullopt;
    }
    entry.packageInstalled = *flag;
  }
  if (const auto flags = root->find("pendingFlags"); flags != root->end()) {
    const auto* dictionary = flags->second.get<platform::PlistDictionary>();
    if (dictionary == nullptr) {
      return std::nullopt;
    }
    for (const auto& [name, flag] : *dictionary) {
      const auto* set = flag.get<bool>();
      if (set == nullptr) {
        return std::nullopt;
      }
      entry.pendingFlags.emplace(name, *set);
    }
  }
  return entry;
}

// Writes every field, including empty maps and a false flag, so an entry read back through
// entryFromPlist comes out equal.
platform::PlistValue InstallJournal::plistFromEntry(const Entry& entry) {
  platform::PlistDictionary root;
  root.emplace("kind", std::string(kindName(entry.kind)));
  root.emplace("cityKey", entry.cityKey);
  root.emplace("cityId", entry.cityId);
  root.emplace("mapCode", entry.mapCode);
  root.emplace("step", entry.step);
  platform::PlistDictionary times;
  for (const auto& [stage, time] : entry.requestTimes) {
    times.emplace(stage, time);
  }
  root.emplace("requestTimes", std::move(times));
  root.emplace("packageInstalled", entry.packageInstalled);
  platform::PlistDictionary flags;
  for (const auto& [name, set] : entry.pendingFlags) {
    flags.emplace(name, set);
  }
  root.emplace("pendingFlags", std::move(flags));
  return platform::PlistValue(std::move(root));
}

std::optional<InstallJournal::Entry> InstallJournal::load() {
  std::lock_guard lock(mutex_);
  // Reset first, so a missing or rejected file leaves no entry from an earlier load.
  entry_.reset();
  // Nothing writes the journal before it is loaded: a temporary file of a write is one
  // that a kill cut short between writing and renaming.
  if (const std::size_t removed = platform::removeInterruptedWrites(path_); removed > 0) {
    YPK2AppDelegate::log("CityInstaller: removed " + std::to_string(removed) +
                         " temporary file(s) of an interrupted install journal write");
  }
  if (!platform::fileExists(path_)) {
    return std::nullopt;
  }
  std::string why;
  const auto value = platform::readPlistFile(path_, &why);
  if (value) {
    entry_ = entryFromPlist(*value);
  }
  // Covers both a file that could not be parsed (why holds the reason) and one that parsed but
  // failed validation (why stays empty).
  if (!entry_) {
    // Never act on a journal that cannot be trusted: no folder is removed on its word.
    platform::keepCorruptFileAside(path_);
    YPK2AppDelegate::log("CityInstaller: kept aside an unreadable install journal " +
                         (why.empty() ? std::string("(wrong shape)") : why));
  }
  return entry_;
}

std::optional<InstallJournal::Entry> InstallJournal::current() const {
  std::lock_guard lock(mutex_);
  return entry_;
}

void InstallJournal::begin(Entry entry) {
  std::lock_guard lock(mutex_);
  entry_ = std::move(entry);
  writeLocked();
}

void InstallJournal::setStep(std::string_view step) {
  std::lock_guard lock(mutex_);
  // Without an entry the step is dropped, so calls before begin or after clear leave the file
  // untouched.
  if (entry_) {
    entry_->step = std::string(step);
    writeLocked();
  }
}

void InstallJournal::setRequestTime(const std::string& stage, platform::PlistDate time) {
  std::lock_guard lock(mutex_);
  if (entry_) {
    // A later call for the same stage overwrites the earlier time.
    entry_->requestTimes.insert_or_assign(stage, time);
    writeLocked();
  }
}

void InstallJournal::setPackageInstalled(bool installed) {
  std::lock_guard lock(mutex_);
  if (entry_) {
    entry_->packageInstalled = installed;
    writeLocked();
  }
}

void InstallJournal::clear() {
  std::lock_guard lock(mutex_);
  entry_.reset();
  std::error_code ignored;
  // Errors are ignored: a file that is already gone counts as cleared.
  fs::remove(path_, ignored);
}

// Called with the mutex held and entry_ set; it creates the Library folder if needed, and a failed
// write is only logged while the in-memory entry stays changed.
void InstallJournal::writeLocked() {
  std::error_code ignored;
  fs::create_directories(path_.parent_path(), ignored);
  if (!platform::writePlistFile(path_, plistFromEntry(*entry_))) {
    YPK2AppDelegate::log("CityInstaller: the install journal could not be written");
  }
}
