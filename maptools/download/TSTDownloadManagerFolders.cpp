// Download folders of the download manager: the library folder, an item's folder, and
// the removal of folders that never takes a new download's files.

#include <atomic>
#include <string_view>
#include <system_error>

#include "maptools/download/TSTDownloadManager.h"
#include "maptools/download/TSTDownloadManagerLocks.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/files/FileOperations.h"
#include "platform/runloop/Dispatch.h"
#include "platform/runloop/SerialQueue.h"
#include "platform/zip/ZipStaging.h"

namespace {

namespace fs = std::filesystem;

// The name a moved-aside folder gets is "." + code + this marker + a counter value;
// isRemovalFolderName below recognises exactly that shape.
constexpr std::string_view kRemovalMarker = ".removing.";

// "." + code + ".removing." + a number.
bool isRemovalFolderName(std::string_view name) {
  // rfind takes the last marker, so a code that itself contains ".removing." still yields the
  // trailing counter; marker < 2 demands at least one code character after the leading dot, e.g.
  // ".ab.removing.7" gives marker 3 and number "7".
  const auto marker = name.rfind(kRemovalMarker);
  if (name.size() < 2 || name.front() != '.' || marker == std::string_view::npos || marker < 2) {
    return false;
  }
  const std::string_view number = name.substr(marker + kRemovalMarker.size());
  return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
}

// Runs later on the removal queue and takes the pending-items lock so that a removal never
// overlaps a write of the pending file or a rename in cleanupDownloadHelper.
void removeFolder(const fs::path& folder) {
  std::lock_guard lock(pendingItemsLock());
  platform::removeItem(folder);
}

}  // namespace

// A function-local static, so it is built once on first use; recursive because
// clearStoredDownloadObjects holds it while cleanupDownloadHelper takes it again.
std::recursive_mutex& pendingItemsLock() {
  static std::recursive_mutex lock;
  return lock;
}

fs::path TSTDownloadManager::libraryDirectory() {
  return platform::AppFolders::standard().library();
}

fs::path TSTDownloadManager::downloadFolderForDownloadHelper(const TSTDownloadObjectHelper& item) {
  const auto code = item.getCode();
  if (!code || !platform::isPlainPathComponent(*code)) {
    return {};
  }
  return libraryDirectory() / *code;
}

std::shared_ptr<platform::DispatchQueue> TSTDownloadManager::folderRemovalQueue() {
  // Built once; being serial, removals run one at a time in the order they were queued.
  static const std::shared_ptr<platform::DispatchQueue> queue = platform::SerialQueue::create(
      "TSTDownloadManager.folderRemovals", platform::globalQueue(platform::QueuePriority::Default));
  return queue;
}

void TSTDownloadManager::cleanupDownloadHelper(const TSTDownloadObjectHelper& item) {
  const fs::path folder = downloadFolderForDownloadHelper(item);
  if (folder.empty()) {
    return;
  }
  // Shared by every call; fetch_add hands each naming attempt its own number.
  static std::atomic<unsigned long> removals{0};
  fs::path aside;
  {
    std::lock_guard lock(pendingItemsLock());
    std::error_code error;
    // symlink_status checks the entry itself without following a link; a missing folder returns
    // without queueing anything.
    if (!fs::exists(fs::symlink_status(folder, error))) {
      return;
    }
    // Moved aside at once, so that a download of the same item made meanwhile starts in a
    // folder of its own, which the later removal never touches.
    do {
      // For code "ab" and counter 3 this is "Library/.ab.removing.3"; the loop moves on to the
      // next number while that name is taken.
      aside = folder.parent_path() /
              ("." + folder.filename().string() + std::string(kRemovalMarker) +
               std::to_string(removals.fetch_add(1)));
    } while (fs::exists(fs::symlink_status(aside, error)));
    // If the rename fails, the folder stays where it is and no removal is queued.
    fs::rename(folder, aside, error);
    if (error) {
      return;
    }
  }
  // The lock is released by now; the queued task holds its own copy of the path.
  folderRemovalQueue()->async([aside] { removeFolder(aside); });
}

void TSTDownloadManager::removeLeftoverFolders() {
  std::lock_guard lock(pendingItemsLock());
  std::error_code error;
  // With the error-code overload, an unreadable library folder gives an empty loop instead of
  // throwing.
  for (const auto& entry : fs::directory_iterator(libraryDirectory(), error)) {
    // Leftovers are removed here and now, under the lock, not through the removal queue.
    if (isRemovalFolderName(entry.path().filename().string())) {
      platform::removeItem(entry.path());
    } else if (const auto folder = platform::ZipStaging::folderOfLeftover(entry.path())) {
      platform::ZipStaging::besideFolder(*folder).recover(*folder);
    }
  }
}
