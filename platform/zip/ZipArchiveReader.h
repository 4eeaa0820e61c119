#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/zip/ZipLimits.h"
#include "platform/zip/ZipStaging.h"

namespace platform {

// Hears what a ZipArchiveReader cannot tell through its answers. Calls come on the thread
// that runs the reader.
class ZipArchiveReaderDelegate {
 public:
  virtual ~ZipArchiveReaderDelegate() = default;
  // Why the archive was refused or an extraction failed (never a byte of its data).
  virtual void errorMessage(const std::string& /*message*/) {}
  // An extraction of the archive stopped because it was cancelled.
  virtual void didCancelFileAtPath(const std::filesystem::path& /*archive*/) {}
};

// One entry of an opened archive.
struct ZipEntry {
  std::string name;  // without the trailing "/" of a folder entry
  bool isFolder = false;
  std::uint64_t declaredBytes = 0;  // the inflated size the archive states
};

// Reads a zip archive from outside and extracts it into a folder, whole or not at all.
//
// Opening checks every entry before anything is written: the archive is refused when it
// is larger than the archive limit, when a name is empty, absolute, holds a "..", "." or
// empty component, a backslash, a drive prefix or NUL or is longer than a path may be,
// when an entry is neither a regular file nor a folder (a symbolic link, a device), when
// two entries clash (one file name twice, or a file "a" beside an entry "a/b"), or when
// the declared sizes pass the entry or total limit.
//
// Extracting unpacks the entries into a staging folder outside the target (ZipStaging),
// counting their bytes against the limits as they inflate and checking their CRCs; only
// once every entry is there do they go into the target, each top-level entry by one
// rename that replaces its namesake (file or folder) whole, with a record that lets a
// kill's leftovers be finished (ZipStaging::recover, which the next extraction into the
// same folder runs first). A failure or a cancel before that leaves the target as it was
// and no staging behind; bodies are streamed, never held whole in memory.
//
// One thread runs open, extract and close; cancel() may come from any other.
class ZipArchiveReader {
 public:
  explicit ZipArchiveReader(ZipLimits limits);
  ~ZipArchiveReader();
  ZipArchiveReader(const ZipArchiveReader&) = delete;
  ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;

  // Not owned; it must outlive the reader's calls.
  void setDelegate(ZipArchiveReaderDelegate* delegate);
  // The percentage of the declared bytes extracted so far, whenever it changes, and 100
  // once every entry is in place.
  void setProgressHandler(std::function<void(int percent)> handler);

  // False (after an error message) when the file is no zip archive or is refused.
  bool open(const std::filesystem::path& archive);
  // The entries of the open archive, in archive order.
  const std::vector<ZipEntry>& entries() const { return entries_; }
  // True only when every entry arrived, staged beside the folder
  // (ZipStaging::besideFolder) or where `staging` says.
  bool extractAllTo(const std::filesystem::path& folder);
  bool extractAllTo(const std::filesystem::path& folder, const ZipStaging& staging);
  void close();

  void cancel();
  bool isCancelled() const { return cancelled_.load(); }

  // Why the last open or extraction failed; empty after a success.
  const std::string& lastError() const { return lastError_; }

 private:
  bool fail(std::string reason);
  // Closes the archive, then fails.
  bool refuse(std::string reason);
  bool stage(const std::filesystem::path& staging);
  bool extractCurrent(const std::filesystem::path& target, std::uint64_t& budget);
  void reportProgress(std::uint64_t done);

  const ZipLimits limits_;
  void* zip_ = nullptr;  // unzFile, kept out of this header; none for an empty archive
  bool opened_ = false;
  std::filesystem::path archive_;
  std::vector<ZipEntry> entries_;
  std::uint64_t declaredTotal_ = 0;
  ZipArchiveReaderDelegate* delegate_ = nullptr;
  std::function<void(int)> progress_;
  int lastPercent_ = -1;
  std::atomic<bool> cancelled_{false};
  std::string lastError_;
};

}  // namespace platform
