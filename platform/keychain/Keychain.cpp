/*
 * Stores passwords in a property-list file of service dictionaries, each mapping accounts to data
 * entries. Every call reloads the whole file under the instance mutex, so each change reads, edits
 * and writes back the full dictionary. loadEntries reads and parses the file, the method edits the
 * copy, and saveEntries writes it back atomically with mode 0600. Reads treat a corrupt file as
 * empty; changes first move it aside.
 */
#include "platform/keychain/Keychain.h"

#include <cstdio>

#include "platform/appfolders/AppFolders.h"
#include "platform/appfolders/PrivateFolder.h"
#include "platform/plist/FileIO.h"
#include "platform/plist/PlistXmlReader.h"
#include "platform/plist/PlistXmlWriter.h"

namespace platform {
namespace {

constexpr mode_t kFileMode = 0600;

enum class LoadMode { ReadOnly, ForChange };

// The file's entries: service -> account -> password bytes. nullopt when the
// file cannot be read; a corrupt file reads as empty and, before a change, is
// kept aside so the change can take its place.
std::optional<PlistDictionary> loadEntries(const std::filesystem::path& file, LoadMode mode) {
  std::string contents;
  std::string error;
  // A missing file is an empty keychain, not an error; only a failed read gives nullopt.
  switch (readFileContents(file, &contents, &error)) {
    case FileReadStatus::NotFound:
      return PlistDictionary{};
    case FileReadStatus::Failed:
      std::fprintf(stderr, "Keychain: %s\n", error.c_str());
      return std::nullopt;
    case FileReadStatus::Ok:
      break;
  }
  auto root = parsePlistXml(contents, &error);
  // Text that parses but whose root is not a dictionary counts as corrupt too.
  if (root && root->get<PlistDictionary>()) {
    return std::move(*root->get<PlistDictionary>());
  }
  // A read leaves the corrupt file in place; only a change moves it.
  if (mode == LoadMode::ReadOnly) {
    std::fprintf(stderr, "Keychain: %s cannot be parsed; reading it as empty\n", file.c_str());
    return PlistDictionary{};
  }
  const auto keptAs = keepCorruptFileAside(file, &error);
  // If the file cannot be moved aside, the change is refused instead of overwriting it.
  if (!keptAs) {
    std::fprintf(stderr, "Keychain: %s is corrupt and %s\n", file.c_str(), error.c_str());
    return std::nullopt;
  }
  std::fprintf(stderr, "Keychain: %s is corrupt; kept aside as %s; starting empty\n", file.c_str(),
               keptAs->c_str());
  return PlistDictionary{};
}

bool saveEntries(const std::filesystem::path& file, PlistDictionary entries) {
  std::string error;
  const auto xml = writePlistXml(PlistValue(std::move(entries)), &error);
  // Each step runs only if the one before succeeded, and all share error for the single log line.
  if (xml && createPrivateFolder(file.parent_path(), &error) &&
      writeFileAtomically(file, *xml, kFileMode, &error)) {
    return true;
  }
  std::fprintf(stderr, "Keychain: cannot write %s: %s\n", file.c_str(), error.c_str());
  return false;
}

}  // namespace

Keychain::Keychain(std::filesystem::path file) : file_(std::move(file)) {}

Keychain& Keychain::standard() {
  // A function-local static is built once, on the first call, even with concurrent callers.
  static Keychain keychain(AppFolders::standard().library() / "Keychain" / "keychain.plist");
  return keychain;
}

bool Keychain::setPassword(std::string_view service, std::string_view account,
                           std::string_view password) {
  // Service and account become keys in the file; the password is stored as
  // data, which holds any byte, so only the keys can be refused.
  const PlistValue shape(PlistDictionary{
      {std::string(service), PlistDictionary{{std::string(account), PlistData{}}}}});
  // The check uses an empty data value, so only the service and account texts can fail it. It
  // touches no file, so it runs before the lock.
  if (!isPlistWritable(shape)) {
    return false;
  }
  // The lock spans load through save, so two threads' changes in this process cannot interleave
  // and lose one another.
  std::lock_guard lock(mutex_);
  auto entries = loadEntries(file_, LoadMode::ForChange);
  if (!entries) {
    return false;
  }
  // operator[] adds the service if absent; a value there that is not a dictionary is replaced.
  PlistValue& serviceEntry = (*entries)[std::string(service)];
  if (!serviceEntry.get<PlistDictionary>()) {
    serviceEntry = PlistDictionary{};
  }
  // insert_or_assign overwrites any existing password for the account.
  serviceEntry.get<PlistDictionary>()->insert_or_assign(
      std::string(account), PlistData(password.begin(), password.end()));
  return saveEntries(file_, std::move(*entries));
}

std::optional<std::string> Keychain::password(std::string_view service,
                                              std::string_view account) const {
  std::lock_guard lock(mutex_);
  const auto entries = loadEntries(file_, LoadMode::ReadOnly);
  if (!entries) {
    return std::nullopt;
  }
  const auto serviceEntry = entries->find(service);
  if (serviceEntry == entries->end() || !serviceEntry->second.get<PlistDictionary>()) {
    return std::nullopt;
  }
  const auto& accounts = *serviceEntry->second.get<PlistDictionary>();
  const auto accountEntry = accounts.find(account);
  if (accountEntry == accounts.end()) {
    return std::nullopt;
  }
  const auto* bytes = accountEntry->second.get<PlistData>();
  // An entry that is not data reads as missing.
  return bytes ? std::optional<std::string>(std::in_place, bytes->begin(), bytes->end())
               : std::nullopt;
}

bool Keychain::deletePassword(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  auto entries = loadEntries(file_, LoadMode::ForChange);
  if (!entries) {
    return false;
  }
  const auto serviceEntry = entries->find(service);
  if (serviceEntry == entries->end() || !serviceEntry->second.get<PlistDictionary>()) {
    // Nothing is written when there is nothing to delete.
    return false;
  }
  auto& accounts = *serviceEntry->second.get<PlistDictionary>();
  const auto accountEntry = accounts.find(account);
  if (accountEntry == accounts.end()) {
    return false;
  }
  accounts.erase(accountEntry);
  // A service left with no accounts is removed, so empty service dictionaries do not pile up in
  // the file.
  if (accounts.empty()) {
    entries->erase(serviceEntry);
  }
  return saveEntries(file_, std::move(*entries));
}

}  // namespace platform
