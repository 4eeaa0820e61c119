#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform {

// The application's settings: a dictionary of property-list values kept in
// memory and written to an XML property-list file by synchronize(). Safe to
// use from any thread.
//
// A file that exists but cannot be parsed, or whose root is not a dictionary,
// is renamed to "<file>.corrupt-<UTC time>" and the defaults start empty, with
// a line on standard error.
class UserDefaults {
 public:
  // Loads `file` when it exists; a missing file means empty defaults.
  explicit UserDefaults(std::filesystem::path file);

  // The process's defaults: "<bundle identifier, else the executable's name>.plist"
  // in Library/Preferences of AppFolders::standard(), loaded on first use.
  static UserDefaults& standard();

  const std::filesystem::path& filePath() const { return file_; }

  bool contains(std::string_view key) const;

  // nullopt when the key is absent or holds another type.
  std::optional<PlistValue> value(std::string_view key) const;
  std::optional<bool> getBool(std::string_view key) const;
  std::optional<std::int64_t> getInteger(std::string_view key) const;
  // Integers are numbers too: they are returned as reals.
  std::optional<double> getReal(std::string_view key) const;
  std::optional<std::string> getString(std::string_view key) const;
  std::optional<PlistDate> getDate(std::string_view key) const;
  std::optional<PlistData> getData(std::string_view key) const;
  std::optional<PlistArray> getArray(std::string_view key) const;
  std::optional<PlistDictionary> getDictionary(std::string_view key) const;

  // Stores `value` under `key`; a null value removes the key. A key or value
  // the file cannot hold (see writePlistXml) is refused: false, a line on
  // standard error, and the stored value stays as it was.
  bool set(std::string_view key, PlistValue value);
  void remove(std::string_view key);

  // Writes every value to the file, atomically. False (and a line on standard
  // error) when the file cannot be written; the values stay in memory.
  bool synchronize();

 private:
  void load();

  template <class T>
  std::optional<T> typed(std::string_view key) const;

  const std::filesystem::path file_;
  mutable std::mutex valuesMutex_;
  // Always a dictionary; kept as a value so that synchronize() writes it without a copy.
  PlistValue root_{PlistDictionary{}};
  PlistDictionary& values_ = *root_.get<PlistDictionary>();
  // Held for a whole write, so that writes reach the disk in the order their
  // snapshots were taken.
  std::mutex writeMutex_;
};

}  // namespace platform
