/*
 * Opens an archive with minizip and vets each entry's name, type and declared size, and any clash
 * between entries, while building the entries_ list and declaredTotal_. Extraction walks minizip's
 * entries again in that same order, copies each into a fresh staging folder, and moves the staged
 * tree into the target only once all are there. Extraction relies on that state, so it needs a
 * successful open first. On any rejection, refuse closes the archive and clears the state. Every
 * failure passes through fail, which stores lastError_ and tells the delegate. One byte budget
 * spans all entries of an extraction, and cancel is polled between chunks.
 */
#include "platform/zip/ZipArchiveReader.h"

#include <sys/stat.h>
#include <unzip.h>

#include "platform/files/FileOperations.h"
#include "platform/files/StagedReplacement.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Names over 4096 bytes, or with a component over 255 bytes, are refused at opening. The chunk
// size bounds the memory used to copy one entry.
constexpr std::size_t kMaxNameLength = 4096;
constexpr std::size_t kMaxComponentLength = 255;
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr const char* kDamaged = "an entry's data is damaged or cannot be written";

// The components of a safe relative name, or nothing.
std::optional<std::vector<std::string>> safeComponents(std::string_view name) {
  // Refusing the empty name here means the split below always sees at least one character.
  if (name.empty() || name.size() > kMaxNameLength || name.front() == '/') {
    return std::nullopt;
  }
  if (name.size() >= 2 && name[1] == ':') {
    return std::nullopt;  // a drive prefix such as "C:"
  }
  std::vector<std::string> components;
  std::size_t start = 0;
  // The <= lets the part after the last slash be checked too, so "a/" or "a//b" yields an empty
  // part and is refused. For "a/b" the parts are "a" (end 1), then "b" (end 3), and start 4 ends
  // the loop.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.size() > kMaxComponentLength ||
        part.find('\\') != std::string_view::npos || part.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    components.emplace_back(part);
    start = end + 1;
  }
  return components;
}

// Whether a unix mode in the entry's external attributes marks something other than a
// regular file or folder (a link, a device).
bool isSpecialEntry(const unz_file_info64& info) {
  // The high byte of the made-by version names the host system, and the unix mode sits in the
  // upper 16 bits of the external attributes.
  const unsigned long madeBy = info.version >> 8;
  if (madeBy != 3) {  // only unix archivers store a file type
    return false;
  }
  const auto mode = static_cast<mode_t>(info.external_fa >> 16);
  const mode_t type = mode & S_IFMT;
  // A type of 0, meaning no mode was stored, counts as ordinary.
  return type != 0 && type != S_IFREG && type != S_IFDIR;
}

// Why the entries cannot all be unpacked together: one file name given twice, or a file
// where another entry needs a folder ("a" and "a/b"). None when they fit.
std::optional<std::string> clashBetween(const std::vector<ZipEntry>& entries) {
  // The views point into the entries' own names. A repeated folder entry is allowed because the
  // set ignores the duplicate.
  std::set<std::string_view> files;
  std::set<std::string_view> folders;
  for (const auto& entry : entries) {
    const std::string_view name = entry.name;
    // Each prefix ending before a slash is a folder the entry needs, so "a/b/c" adds "a" and
    // "a/b".
    for (auto slash = name.find('/'); slash != std::string_view::npos;
         slash = name.find('/', slash + 1)) {
      folders.insert(name.substr(0, slash));
    }
    if (entry.isFolder) {
      folders.insert(name);
    } else if (!files.insert(name).second) {
      return "an entry's name is given twice";
    }
  }
  // This runs after the loop, so the clash is found whichever of "a" and "a/b" comes first.
  for (const std::string_view file : files) {
    if (folders.contains(file)) {
      return "an entry is a file where another entry needs a folder";
    }
  }
  return std::nullopt;
}

// Whether the file is an archive of no entries: only its end record (with an optional
// comment), which minizip cannot open because it never looks at offset 0.
bool isEmptyArchive(const fs::path& archive) {
  constexpr std::size_t kEndRecordBytes = 22;
  // A file that cannot be opened or read counts as not empty, so open then refuses it as no zip
  // archive.
  std::FILE* file = std::fopen(archive.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  unsigned char record[kEndRecordBytes];
  const bool read = std::fread(record, 1, sizeof record, file) == sizeof record;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  // The file must begin with the end-record signature, so nothing stands before the record.
  if (!read || record[0] != 'P' || record[1] != 'K' || record[2] != 5 || record[3] != 6) {
    return false;
  }
  const auto field = [&](std::size_t at) { return record[at] | record[at + 1] << 8; };
  // The 2-byte fields at offsets 4 to 18 must all be zero; the field at 20 is the comment length.
  for (std::size_t at = 4; at < 20; at += 2) {
    if (field(at) != 0) {  // disks, entries, directory size and offset
      return false;
    }
  }
  // The file must hold exactly the record plus its comment. A 30-byte file whose comment length is
  // 8 passes; one with trailing bytes does not.
  return size == static_cast<long>(kEndRecordBytes) + field(20);
}

}  // namespace

ZipArchiveReader::ZipArchiveReader(ZipLimits limits) : limits_(limits) {}

ZipArchiveReader::~ZipArchiveReader() {
  close();
}

void ZipArchiveReader::setDelegate(ZipArchiveReaderDelegate* delegate) {
  delegate_ = delegate;
}

void ZipArchiveReader::setProgressHandler(std::function<void(int)> handler) {
  progress_ = std::move(handler);
}

void ZipArchiveReader::cancel() {
  cancelled_.store(true);
}

bool ZipArchiveReader::fail(std::string reason) {
  lastError_ = std::move(reason);
  if (delegate_ != nullptr) {
    delegate_->errorMessage(lastError_);
  }
  return false;
}

bool ZipArchiveReader::open(const fs::path& archive) {
  close();
  archive_ = archive;
  lastError_.clear();
  std::error_code sizeError;
  const std::uintmax_t archiveBytes = fs::file_size(archive, sizeError);
  // When the size cannot be read this check is passed over and unzOpen64 decides.
  if (!sizeError && archiveBytes > limits_.maxArchiveBytes) {
    return refuse("the archive is larger than the archive limit");
  }
  zip_ = unzOpen64(archive.c_str());
  if (zip_ == nullptr) {
    // An archive of no entries opens with zip_ null and an empty list, so stage has nothing to do
    // for it.
    opened_ = isEmptyArchive(archive);
    return opened_ || refuse("the file is not a zip archive");
  }
  opened_ = true;
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip_, &global) != UNZ_OK) {
    return refuse("the archive's directory is damaged");
  }
  if (global.number_entry == 0) {
    return true;  // minizip cannot step to the first of no entries either
  }
  // The count is checked against the directory's own again below, so an archive that
  // understates it is refused as damaged.
  if (global.number_entry > limits_.maxEntries) {
    return refuse("the archive holds more entries than may be unpacked");
  }
  int status = unzGoToFirstFile(zip_);
  for (; status == UNZ_OK; status = unzGoToNextFile(zip_)) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return refuse("an entry cannot be read");
    }
    // The extra byte allows for a folder's trailing slash, which is removed before safeComponents
    // applies the length limit.
    if (info.size_filename == 0 || info.size_filename > kMaxNameLength + 1) {
      return refuse("an entry has an empty or overlong name");
    }
    // The buffer is sized to the stored name length, and size_filename is nonzero, so back() below
    // always has a character.
    std::string name(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(zip_, &info, name.data(), static_cast<uLong>(name.size()),
                                nullptr, 0, nullptr, 0) != UNZ_OK) {
      return refuse("an entry cannot be read");
    }
    if (isSpecialEntry(info)) {
      return refuse("an entry is neither a file nor a folder");
    }
    ZipEntry entry;
    entry.isFolder = name.back() == '/';
    if (entry.isFolder) {
      name.pop_back();
    }
    if (!safeComponents(name)) {
      return refuse("an entry name would leave the target folder");
    }
    entry.name = std::move(name);
    entry.declaredBytes = entry.isFolder ? 0 : info.uncompressed_size;
    // The check subtracts from the limit rather than adding to the sum. Since declaredTotal_ never
    // passes maxTotalBytes, the difference cannot wrap. With a total limit of 100 and 70 already
    // declared, an entry of 40 is refused because 40 > 30.
    if (entry.declaredBytes > limits_.maxEntryBytes ||
        entry.declaredBytes > limits_.maxTotalBytes - declaredTotal_) {
      return refuse("the entries declare more bytes than may be unpacked");
    }
    declaredTotal_ += entry.declaredBytes;
    entries_.push_back(std::move(entry));
  }
  // The walk must end at the list's end, and the number of entries walked must match the
  // directory's stated count.
  if (status != UNZ_END_OF_LIST_OF_FILE || entries_.size() != global.number_entry) {
    return refuse("the archive's directory is damaged");
  }
  if (auto clash = clashBetween(entries_)) {
    return refuse(*clash);
  }
  return true;
}

bool ZipArchiveReader::refuse(std::string reason) {
  close();
  return fail(std::move(reason));
}

// Resetting lastPercent_ to -1 makes the next extraction's first percentage always reach the
// handler.
void ZipArchiveReader::close() {
  if (zip_ != nullptr) {
    unzClose(zip_);
    zip_ = nullptr;
  }
  opened_ = false;
  entries_.clear();
  declaredTotal_ = 0;
  lastPercent_ = -1;
}

bool ZipArchiveReader::extractAllTo(const fs::path& folder) {
  return extractAllTo(folder, ZipStaging::besideFolder(folder));
}

bool ZipArchiveReader::extractAllTo(const fs::path& folder, const ZipStaging& staging) {
  lastError_.clear();
  if (!opened_) {
    return fail("no archive is open");
  }
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder is refused as the target.
  if (!fs::is_directory(fs::symlink_status(folder, ec))) {
    return fail("the target is not a folder");
  }
  // Leftovers of an earlier killed extraction into this folder are finished before the new staging
  // is made.
  staging.recover(folder);
  fs::create_directories(staging.staging, ec);
  if (ec) {
    return fail("no room to unpack: " + ec.message());
  }
  lastPercent_ = -1;
  // stage has already recorded the reason through fail, so only the partial tree is removed here.
  if (!stage(staging.staging)) {
    removeItem(staging.staging);
    if (isCancelled() && delegate_ != nullptr) {
      delegate_->didCancelFileAtPath(archive_);
    }
    return false;
  }
  std::string why;
  if (!replaceWithStagedEntries(staging.staging, folder, staging.trash, &why)) {
    return fail("the entries cannot be moved into place: " + why);
  }
  // Progress ends at 100 even when the declared sizes were zero or too large, without repeating a
  // 100 already sent.
  if (lastPercent_ != 100 && progress_) {
    progress_(100);
  }
  lastPercent_ = 100;
  return true;
}

bool ZipArchiveReader::stage(const fs::path& staging) {
  if (entries_.empty()) {
    return true;
  }
  // One budget runs across all entries, so the total limit counts bytes actually inflated, not the
  // sizes declared.
  std::uint64_t budget = limits_.maxTotalBytes;
  std::size_t index = 0;
  // minizip's entries are walked in step with entries_, which open built in the same order. The
  // loop also stops if minizip ends early.
  for (int status = unzGoToFirstFile(zip_); status == UNZ_OK && index < entries_.size();
       status = unzGoToNextFile(zip_), ++index) {
    // The names were checked at opening and the staging folder is new: every path below
    // it is one this extraction makes.
    const fs::path target = staging / entries_[index].name;
    std::error_code ec;
    // A folder entry makes its own folder, while a file needs only its parent; this covers
    // archives that list no folder entries.
    fs::create_directories(entries_[index].isFolder ? target : target.parent_path(), ec);
    if (ec) {
      return fail(kDamaged);
    }
    if (!entries_[index].isFolder && !extractCurrent(target, budget)) {
      return false;
    }
  }
  // Finding fewer entries than at opening means the directory no longer matches what open read.
  if (index != entries_.size()) {
    return fail("the archive's directory is damaged");
  }
  return true;
}

// Any problem stops the copy, but the output file and the current entry are still closed, and the
// first problem found is the one reported. A partly written file stays in the staging tree, which
// the caller removes.
bool ZipArchiveReader::extractCurrent(const fs::path& target, std::uint64_t& budget) {
  if (unzOpenCurrentFile(zip_) != UNZ_OK) {
    return fail(kDamaged);
  }
  std::FILE* out = std::fopen(target.c_str(), "wb");
  std::optional<std::string> problem;
  if (out == nullptr) {
    problem = kDamaged;
  }
  std::vector<char> buffer(kChunkSize);
  std::uint64_t written = 0;
  while (!problem) {
    // Cancellation is polled before each chunk, so it takes effect within one 64 KiB read.
    if (isCancelled()) {
      problem = "the extraction was cancelled";
      break;
    }
    const int read = unzReadCurrentFile(zip_, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (read < 0) {
      problem = kDamaged;
    } else if (read == 0) {
      break;
    } else if (static_cast<std::uint64_t>(read) > limits_.maxEntryBytes - written) {
      problem = "an entry inflates past the entry limit";
    } else if (static_cast<std::uint64_t>(read) > budget) {
      problem = "the entries inflate past the total limit";
    } else if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(read), out) !=
               static_cast<std::size_t>(read)) {
      problem = kDamaged;
    } else {
      written += static_cast<std::uint64_t>(read);
      budget -= static_cast<std::uint64_t>(read);
      // The progress count is every byte inflated so far, across all entries.
      reportProgress(limits_.maxTotalBytes - budget);
    }
  }
  if (out != nullptr && std::fclose(out) != 0 && !problem) {
    problem = kDamaged;
  }
  // Closing answers UNZ_CRCERROR when the bytes read do not match the stored CRC; an
  // entry left unread early answers an error too, which changes nothing then.
  if (unzCloseCurrentFile(zip_) != UNZ_OK && !problem) {
    problem = kDamaged;
  }
  return problem ? fail(*problem) : true;
}

// The percentage splits done into quotient and remainder, so done is never multiplied by 100
// whole. With 400 declared and 150 done it is 0 * 100 + 150 * 100 / 400 = 37. It is capped at 100
// because inflated bytes may pass the declared total. A zero total reports nothing, avoiding a
// division by zero.
void ZipArchiveReader::reportProgress(std::uint64_t done) {
  if (!progress_ || declaredTotal_ == 0) {
    return;
  }
  const int percent = static_cast<int>(std::min<std::uint64_t>(
      100, done / declaredTotal_ * 100 + done % declaredTotal_ * 100 / declaredTotal_));
  // Only a changed percentage reaches the handler.
  if (percent != lastPercent_) {
    lastPercent_ = percent;
    progress_(percent);
  }
}

}  // namespace platform
