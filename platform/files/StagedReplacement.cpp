/*
 * Swaps the top-level entries of a target folder for staged ones in a way that can be completed
 * after a kill. The replacement first writes the NUL-separated name record into a fresh trash,
 * then replaceEntry moves each old entry into trash/moved and the staged one into place. The
 * roll-forward replays whatever remains and deletes the trash and staging folders. replaceEntry
 * can be repeated for the same name without harm, which is what lets the record be replayed.
 */
#include "platform/files/StagedReplacement.h"

#include <optional>
#include <system_error>
#include <vector>

#include "platform/files/FileOperations.h"
#include "platform/plist/FileIO.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The record and the moved-aside entries live apart in the trash, so that no entry
// name can collide with the record.
constexpr const char* kRecordName = "entries.record";
constexpr const char* kMovedFolder = "moved";

// Entry names separated by NUL, which no file name holds.
std::string encodeNames(const std::vector<std::string>& names) {
  std::string record;
  for (const auto& name : names) {
    record += name;
    record.push_back('\0');
  }
  return record;
}

// Returns an empty optional when the file cannot be read, when its last byte is not the NUL
// terminator (a cut-short write), or when any name fails isPlainPathComponent. An empty file gives
// an empty list. Example: "a\0b\0" gives {"a", "b"}.
std::optional<std::vector<std::string>> readRecord(const fs::path& trash) {
  std::string contents;
  if (readFileContents(trash / kRecordName, &contents) != FileReadStatus::Ok ||
      (!contents.empty() && contents.back() != '\0')) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < contents.size()) {
    const std::size_t end = contents.find('\0', start);
    const std::string name = contents.substr(start, end - start);
    if (!isPlainPathComponent(name)) {
      return std::nullopt;
    }
    names.push_back(name);
    start = end + 1;
  }
  return names;
}


bool renameEntry(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec && error != nullptr) {
    *error = from.filename().string() + ": " + ec.message();
  }
  return !ec;
}

// Puts entry `name` in place: the old one into the trash, the staged one in.
bool replaceEntry(const std::string& name, const fs::path& staging, const fs::path& target,
                  const fs::path& moved, std::string* error) {
  if (!fileExists(staging / name)) {
    return true;  // already in place
  }
  if (fileExists(target / name)) {
    // A namesake already in the trash, left by an interrupted pass, is removed first so the rename
    // below does not meet an existing entry.
    if (fileExists(moved / name) && !removeItem(moved / name, error)) {
      return false;
    }
    if (!renameEntry(target / name, moved / name, error)) {
      return false;
    }
  }
  return renameEntry(staging / name, target / name, error);
}

}  // namespace

bool replaceWithStagedEntries(const fs::path& staging, const fs::path& target,
                              const fs::path& trash, std::string* error) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(staging, ec)) {
    names.push_back(entry.path().filename().string());
  }
  if (ec) {
    if (error != nullptr) {
      *error = "staging folder: " + ec.message();
    }
    return false;
  }
  // Any earlier trash is cleared so the record and the moved folder start empty. If either cannot
  // be created, the half-built trash is removed again, so a later roll-forward finds no trash and
  // only discards staging.
  removeItem(trash);
  if (!createDirectory(trash / kMovedFolder, true, error) ||
      !writeFileAtomically(trash / kRecordName, encodeNames(names), 0600, error)) {
    removeItem(trash);
    return false;
  }
  bool replaced = true;
  for (const auto& name : names) {
    if (!replaceEntry(name, staging, target, trash / kMovedFolder, error)) {
      replaced = false;
      break;
    }
  }
  // Runs on success and on failure alike. After a failed step it pushes the remaining recorded
  // names through, ignoring errors, and it always ends by deleting the trash and staging folders.
  rollForwardStagedReplacement(staging, target, trash);
  return replaced;
}

void rollForwardStagedReplacement(const fs::path& staging, const fs::path& target,
                                  const fs::path& trash) {
  if (!fileExists(trash)) {
    removeItem(staging);  // the kill came before anything was replaced
    return;
  }
  const fs::path moved = trash / kMovedFolder;
  // Each recorded name is replayed with no error sink, so a name that cannot be moved is left
  // where it is and the rest still run.
  if (const auto names = readRecord(trash)) {
    for (const auto& name : *names) {
      replaceEntry(name, staging, target, moved, nullptr);
    }
  } else {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(moved, ec)) {
      const fs::path back = target / entry.path().filename();
      if (!fileExists(back)) {
        renameEntry(entry.path(), back, nullptr);
      }
    }
  }
  removeItem(trash);
  removeItem(staging);
}

}  // namespace platform
