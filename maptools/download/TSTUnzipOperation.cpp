/*
 * Unpacks one item's name-browser archive in its download folder and reports progress and the end
 * to a delegate held weakly. start runs the whole extraction synchronously on the calling thread.
 * cancel may come from another thread and reaches the running reader through reader_, which is set
 * only while unzipFile runs and is guarded by mutex_. Extraction is capped by the item's inflation
 * limit and an entry count, and it refuses archives whose top-level names clash with the item's
 * own downloads. On success it deletes the archive and marks the state unzipped; a cancelled run
 * reports nothing.
 */
#include "maptools/download/TSTUnzipOperation.h"

#include <cstdio>
#include <system_error>

#include "maptools/download/TSTDownloadLimits.h"
#include "maptools/download/TSTDownloadManager.h"
#include "platform/files/FileOperations.h"
#include "platform/text/PercentEncoding.h"

namespace {

namespace fs = std::filesystem;

// The archive's file name: the last component of the item's name-browser link, decoded
// as the download decoded the address's last segment; none when that is no plain name.
std::optional<std::string> archiveName(const TSTDownloadObjectHelper& item) {
  // With no details or no link this gives none, and main then reports failure without extracting.
  const auto& details = item.details();
  if (details == nullptr || !details->downloadURLNB()) {
    return std::nullopt;
  }
  const std::string& link = *details->downloadURLNB();
  // With no '/' in the link, rfind gives npos and npos + 1 wraps to 0, so the whole link is used.
  // Example: "a/b/c%20d.zip" gives "c d.zip".
  std::string name = platform::percentDecode(link.substr(link.rfind('/') + 1));
  if (!platform::isPlainPathComponent(name)) {
    return std::nullopt;
  }
  return name;
}

}  // namespace

std::shared_ptr<TSTUnzipOperation> TSTUnzipOperation::unzipOperationWithDelegate(
    std::weak_ptr<TSTUnzipOperationDelegate> delegate,
    std::shared_ptr<TSTDownloadObjectHelper> item, std::uint32_t fileType) {
  // The constructor is private because make_shared cannot reach it.
  return std::shared_ptr<TSTUnzipOperation>(
      new TSTUnzipOperation(std::move(delegate), std::move(item), fileType));
}

TSTUnzipOperation::TSTUnzipOperation(std::weak_ptr<TSTUnzipOperationDelegate> delegate,
                                     std::shared_ptr<TSTDownloadObjectHelper> item,
                                     std::uint32_t fileType)
    : item_(std::move(item)), fileType_(fileType), delegate_(std::move(delegate)) {}

void TSTUnzipOperation::start() {
  // When cancelled beforehand or already started, start returns without running main or setting
  // finished_.
  if (cancelled_.load() || started_.exchange(true)) {
    return;
  }
  executing_.store(true);
  main();
  executing_.store(false);
  finished_.store(true);
}

// The flag is set before the lock is taken, so a run that has not yet stored its reader still
// stops at its next check. A reader that is already stored is cancelled directly.
void TSTUnzipOperation::cancel() {
  cancelled_.store(true);
  std::lock_guard lock(mutex_);
  if (reader_ != nullptr) {
    reader_->cancel();
  }
}

std::weak_ptr<TSTUnzipOperationDelegate> TSTUnzipOperation::unzipDelegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

void TSTUnzipOperation::setUnzipDelegate(std::weak_ptr<TSTUnzipOperationDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<platform::DispatchQueue> TSTUnzipOperation::queue() const {
  std::lock_guard lock(mutex_);
  return queue_;
}

void TSTUnzipOperation::setQueue(std::shared_ptr<platform::DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  queue_ = std::move(queue);
}

// Only a name-browser step marks the state. Other file types leave it unchanged, and so does an
// item without details or a state.
void TSTUnzipOperation::updateDownloadHelperDownloadState() {
  const auto details = item_ != nullptr ? item_->details() : nullptr;
  const auto state = details != nullptr ? details->downloadState() : nullptr;
  if (fileType_ == TSTFileTypeNameBrowser && state != nullptr) {
    state->setBNBUnzipped(true);
  }
}

// The stored reason is prefixed with the archive's file name, which unzipFile records before it
// opens the archive.
void TSTUnzipOperation::errorMessage(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::lock_guard lock(mutex_);
  failureReason_ = archiveName_ + ": " + message;
}

std::string TSTUnzipOperation::failureReason() const {
  std::lock_guard lock(mutex_);
  return failureReason_;
}

void TSTUnzipOperation::didCancelFileAtPath(const std::filesystem::path&) {}

void TSTUnzipOperation::main() {
  const fs::path folder =
      item_ != nullptr ? TSTDownloadManager::downloadFolderForDownloadHelper(*item_) : fs::path();
  const auto name = item_ != nullptr ? archiveName(*item_) : std::nullopt;
  const fs::path archive = folder.empty() || !name ? fs::path() : folder / *name;
  // result starts as false, so a missing folder or archive name is reported as a failure. Only an
  // empty result, which means cancelled, skips the report.
  std::optional<bool> result = false;
  if (!archive.empty()) {
    // totalSize_ is what the delegate uses to turn percentages into byte counts.
    totalSize_.store(static_cast<std::int64_t>(TSTDownloadManager::fileSizeForPath(archive)));
    result = unzipFile(archive);
  }
  if (!result) {
    return;  // cancelled: the archive stays for the step that replaces this one
  }
  // If the delegate has been released, the end report is dropped.
  if (auto delegate = unzipDelegate().lock()) {
    delegate->unzipOperationFinishedForFile(*this, archive.string(), *result);
  }
}

// Returns true on success, false on failure, and empty when cancelled.
std::optional<bool> TSTUnzipOperation::unzipFile(const fs::path& archive) {
  // Both the size of each entry and the total extracted size are capped at the item's inflation
  // limit, and the entry count at kNameBrowserArchiveEntries. All other limits stay unlimited.
  const std::uint64_t inflation =
      TSTDownloadManager::nameBrowserInflationLimitForDownloadHelper(*item_);
  platform::ZipLimits limits = platform::ZipLimits::unlimited();
  limits.maxEntryBytes = inflation;
  limits.maxTotalBytes = inflation;
  limits.maxEntries = kNameBrowserArchiveEntries;
  platform::ZipArchiveReader reader(limits);
  reader.setDelegate(this);
  // The handler checks cancellation itself, so a cancel that came before reader_ was stored still
  // stops the reader. It captures the reader by reference and is cleared before the reader goes
  // out of scope.
  reader.setProgressHandler([this, &reader](int percent) {
    if (isCancelled()) {
      reader.cancel();
      return;
    }
    percentage_.store(percent);
    if (auto delegate = unzipDelegate().lock()) {
      delegate->unzipOperationUpdatedProgressPercentage(*this, static_cast<float>(percent));
    }
  });
  {
    std::lock_guard lock(mutex_);
    // reader_ points at a local object. It is cleared under the same mutex before return, so
    // cancel reaches the reader only while it exists.
    reader_ = &reader;
    archiveName_ = archive.filename().string();
  }
  std::optional<bool> result;
  // A cancel before this point leaves result empty, which means cancelled.
  if (!isCancelled()) {
    result = reader.open(archive);
    if (*result) {
      // The archive may not replace the files the item downloaded itself: no top-level
      // entry, file or folder, may take their names.
      const std::string code = item_->getCode().value_or("");
      for (const auto& entry : reader.entries()) {
        // The top-level name is the part before the first '/': "x.tsm/a" and "x.tsm" both give
        // "x.tsm".
        const std::string top = entry.name.substr(0, entry.name.find('/'));
        if (top == code + ".tsm" || top == code + ".txg" || top == archive.filename().string()) {
          errorMessage("the archive would replace the download " + top);
          result = false;
          break;
        }
      }
    }
    if (*result) {
      result = reader.extractAllTo(archive.parent_path());
      // A failed extraction counts as cancelled only when the reader itself was cancelled.
      if (!*result && reader.isCancelled()) {
        result.reset();
      }
    }
    reader.close();
    // Removal errors are ignored, so a leftover archive does not turn success into failure. The
    // state is marked unzipped after the removal.
    if (result && *result) {
      std::error_code ignored;
      fs::remove(archive, ignored);
      updateDownloadHelperDownloadState();
    }
  }
  {
    std::lock_guard lock(mutex_);
    reader_ = nullptr;
  }
  reader.setProgressHandler(nullptr);
  return result;
}
