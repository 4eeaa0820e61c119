/*
 * Keeps the settings dictionary inside root_, with values_ a reference to it; it is loaded once
 * from the XML property list at construction and served by typed reads and checked writes under
 * valuesMutex_. set checks a candidate entry against the writer's rules before taking the lock, so
 * a refused value never touches the stored ones. synchronize turns the whole root into XML under
 * the values lock, then writes it to disk while holding only writeMutex_, so other threads keep
 * reading and setting during the file write.
 */
#include "platform/defaults/UserDefaults.h"

#include <cstdio>

#include "platform/appfolders/AppFolders.h"
#include "platform/appfolders/Bundle.h"
#include "platform/appfolders/ExecutablePath.h"
#include "platform/appfolders/PrivateFolder.h"
#include "platform/plist/FileIO.h"
#include "platform/plist/PlistXmlReader.h"
#include "platform/plist/PlistXmlWriter.h"

namespace platform {
namespace {

// Names the preferences file: the bundle identifier when set, else the executable's file name,
// else the fixed name "application".
std::string applicationName() {
  if (const std::string& identifier = Bundle::main().identifier(); !identifier.empty()) {
    return identifier;
  }
  const std::string name = executablePath().filename().string();
  return name.empty() ? "application" : name;
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  load();
}

UserDefaults& UserDefaults::standard() {
  // Built on the first call, so the folders and the bundle are resolved only then.
  static UserDefaults defaults(AppFolders::standard().library() / "Preferences" /
                               (applicationName() + ".plist"));
  return defaults;
}

void UserDefaults::load() {
  std::string contents;
  std::string error;
  switch (readFileContents(file_, &contents, &error)) {
    // No file yet is the normal first launch: the defaults start empty and no message is printed.
    case FileReadStatus::NotFound:
      return;
    case FileReadStatus::Failed:
      // Unreadable is not corrupt: the file is left alone.
      std::fprintf(stderr, "UserDefaults: %s; starting with empty defaults\n", error.c_str());
      return;
    case FileReadStatus::Ok:
      break;
  }
  auto root = parsePlistXml(contents, &error);
  if (root && root->get<PlistDictionary>()) {
    // Assigns through values_ into root_'s own dictionary, so the reference stays valid.
    values_ = std::move(*root->get<PlistDictionary>());
    return;
  }
  if (root) {
    error = "the root is not a dictionary";
  }
  std::string moveError;
  // The unparsable file is renamed out of the way, so a later synchronize writes a new file
  // instead of writing over it; when the rename fails, its error takes the place of the new name
  // in the message.
  const auto keptAs = keepCorruptFileAside(file_, &moveError);
  std::fprintf(stderr, "UserDefaults: %s cannot be read (%s); %s%s; starting with empty defaults\n",
               file_.c_str(), error.c_str(), keptAs ? "kept aside as " : "",
               keptAs ? keptAs->c_str() : moveError.c_str());
}

bool UserDefaults::contains(std::string_view key) const {
  std::lock_guard lock(valuesMutex_);
  return values_.find(key) != values_.end();
}

std::optional<PlistValue> UserDefaults::value(std::string_view key) const {
  std::lock_guard lock(valuesMutex_);
  const auto found = values_.find(key);
  if (found == values_.end()) {
    return std::nullopt;
  }
  return found->second;
}

template <class T>
std::optional<T> UserDefaults::typed(std::string_view key) const {
  std::lock_guard lock(valuesMutex_);
  const auto found = values_.find(key);
  if (found == values_.end()) {
    return std::nullopt;
  }
  const T* value = found->second.get<T>();
  // A key holding another type answers nullopt; no conversion is tried.
  return value ? std::optional<T>(*value) : std::nullopt;
}

std::optional<bool> UserDefaults::getBool(std::string_view key) const {
  return typed<bool>(key);
}

std::optional<std::int64_t> UserDefaults::getInteger(std::string_view key) const {
  return typed<std::int64_t>(key);
}

std::optional<double> UserDefaults::getReal(std::string_view key) const {
  // A stored integer 3 comes back as 3.0; a stored real is looked for only when the key holds no
  // integer.
  if (const auto integer = getInteger(key)) {
    return static_cast<double>(*integer);
  }
  return typed<double>(key);
}

std::optional<std::string> UserDefaults::getString(std::string_view key) const {
  return typed<std::string>(key);
}

std::optional<PlistDate> UserDefaults::getDate(std::string_view key) const {
  return typed<PlistDate>(key);
}

std::optional<PlistData> UserDefaults::getData(std::string_view key) const {
  return typed<PlistData>(key);
}

std::optional<PlistArray> UserDefaults::getArray(std::string_view key) const {
  return typed<PlistArray>(key);
}

std::optional<PlistDictionary> UserDefaults::getDictionary(std::string_view key) const {
  return typed<PlistDictionary>(key);
}

bool UserDefaults::set(std::string_view key, PlistValue value) {
  // A null value means removal, which always succeeds.
  if (value.isNull()) {
    remove(key);
    return true;
  }
  // Checked as the entry it will be in the file, so that key, value and depth
  // are judged as synchronize() will see them.
  PlistValue entry(PlistDictionary{});
  // The key is copied into the entry here, and slot points at it, so the checked key and value are
  // later moved into values_ without a second copy.
  auto slot = entry.get<PlistDictionary>()->emplace(std::string(key), std::move(value)).first;
  std::string error;
  if (!isPlistWritable(entry, &error)) {
    std::fprintf(stderr, "UserDefaults: cannot store \"%s\": %s\n", slot->first.c_str(),
                 error.c_str());
    return false;
  }
  std::lock_guard lock(valuesMutex_);
  values_.insert_or_assign(slot->first, std::move(slot->second));
  return true;
}

void UserDefaults::remove(std::string_view key) {
  std::lock_guard lock(valuesMutex_);
  if (const auto found = values_.find(key); found != values_.end()) {
    values_.erase(found);
  }
}

bool UserDefaults::synchronize() {
  std::lock_guard writeLock(writeMutex_);
  std::optional<std::string> xml;
  std::string error;
  {
    std::lock_guard lock(valuesMutex_);
    xml = writePlistXml(root_, &error);
  }
  // The folder is created owner-only before each write, and the file is written with mode 0600.
  if (xml && createPrivateFolder(file_.parent_path(), &error) &&
      writeFileAtomically(file_, *xml, 0600, &error)) {
    return true;
  }
  std::fprintf(stderr, "UserDefaults: cannot write %s: %s\n", file_.c_str(), error.c_str());
  return false;
}

}  // namespace platform
