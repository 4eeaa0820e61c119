/*
 * Wraps POSIX file calls for property-list storage: whole-file reads, writes that replace a file
 * by renaming, cleanup of temporary files left by interrupted writes, and moving an unreadable
 * file aside. Every descriptor lives in a FileDescriptor, so each early return closes it. Failures
 * go through failWith, which fills the optional error string. The temporary-name rule (marker plus
 * kUniqueCharacters characters) is shared between the writer, which creates such names, and
 * removeInterruptedWrites, which recognises them.
 */
#include "platform/plist/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// A temporary file is named "<name>.tmp-" and as many characters as mkostemp makes
// unique, each a letter or a digit.
constexpr std::string_view kTemporaryMarker = ".tmp-";
constexpr std::size_t kUniqueCharacters = 6;

bool isAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool failWith(std::string* error, std::string message) {
  if (error) {
    *error = std::move(message);
  }
  return false;
}

// This reads errno when it is called, so it must come before any other call that may change errno.
std::string systemError(std::string_view action, const std::filesystem::path& path) {
  return std::string(action) + " " + path.string() + ": " + std::strerror(errno);
}

// Closes a descriptor on every way out of a scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Closes now so that a failing close (a late write error) can be seen.
  bool close() {
    const int fd = fd_;
    // Marking the descriptor closed first keeps the destructor from closing it a second time, even
    // when close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    // write may take only part of the buffer; the loop moves past what was written and retries
    // when a signal interrupts it (EINTR).
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the rename itself durable. Some file systems cannot sync a folder;
// the data are already on disk then, so that is not a failure.
void syncFolder(const std::filesystem::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) {
    ::fsync(fd.get());
  }
}

}  // namespace

FileReadStatus readFileContents(const std::filesystem::path& path, std::string* contents,
                                std::string* error) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // errno is saved before the message is built, since building it could change errno.
    const bool missing = errno == ENOENT;
    failWith(error, systemError("cannot open", path));
    return missing ? FileReadStatus::NotFound : FileReadStatus::Failed;
  }
  struct stat status {};
  // Directories, pipes and devices are refused here.
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    failWith(error, path.string() + " is not a regular file");
    return FileReadStatus::Failed;
  }
  contents->clear();
  // The size only sets the reserve. Reading runs to end of file, so a file that grows meanwhile is
  // still read whole.
  contents->reserve(static_cast<std::size_t>(status.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      failWith(error, systemError("cannot read", path));
      return FileReadStatus::Failed;
    }
    if (count == 0) {
      return FileReadStatus::Ok;
    }
    contents->append(buffer, static_cast<std::size_t>(count));
  }
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t mode,
                         std::string* error) {
  // Example: "prefs.plist" gives the template "prefs.plist.tmp-XXXXXX", and mkostemp replaces its
  // six X.
  std::string temporary =
      path.string() + std::string(kTemporaryMarker) + std::string(kUniqueCharacters, 'X');
  // mkostemp creates the file owner-only, so no byte is ever readable by others
  // unless `mode` says so.
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    return failWith(error, systemError("cannot create a temporary file beside", path));
  }
  // Every failure after the file exists removes it; a descriptor that is still open is closed
  // afterwards by its destructor.
  auto discard = [&](std::string message) {
    ::unlink(temporary.c_str());
    return failWith(error, std::move(message));
  };
  // Only permission bits are kept; setuid, setgid and sticky bits in mode are dropped.
  if (::fchmod(fd.get(), mode & 0777) != 0) {
    return discard(systemError("cannot set the mode of", temporary));
  }
  if (!writeAll(fd.get(), contents)) {
    return discard(systemError("cannot write", temporary));
  }
  // Flushing before the rename means the name never points at data that a crash could still lose.
  if (::fsync(fd.get()) != 0) {
    return discard(systemError("cannot flush", temporary));
  }
  if (!fd.close()) {
    return discard(systemError("cannot close", temporary));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    return discard(systemError("cannot rename a temporary file to", path));
  }
  // A bare file name has no parent, so the current folder is synced.
  syncFolder(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
  return true;
}

std::size_t removeInterruptedWrites(const std::filesystem::path& path) {
  const std::string stem = path.filename().string() + std::string(kTemporaryMarker);
  // Example: for "prefs.plist", the name "prefs.plist.tmp-a1B2c3" matches, while
  // "prefs.plist.tmp-a1B2" and "prefs.plist.tmp-a1B2c!" do not.
  const auto isLeftover = [&](const std::string& name) {
    return name.size() == stem.size() + kUniqueCharacters && name.starts_with(stem) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                       isAsciiLetterOrDigit);
  };
  // Paths are collected first and removed after the scan, so the folder does not change while it
  // is being iterated.
  std::vector<std::filesystem::path> leftovers;
  std::error_code error;
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // A folder that cannot be opened yields no entries, so 0 is returned.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code ignored;
    // is_regular_file follows links, so the symlink test keeps links to regular files from being
    // removed.
    if (isLeftover(entry.path().filename().string()) && entry.is_regular_file(ignored) &&
        !entry.is_symlink(ignored)) {
      leftovers.push_back(entry.path());
    }
  }
  std::size_t removed = 0;
  for (const auto& leftover : leftovers) {
    removed += ::unlink(leftover.c_str()) == 0 ? 1 : 0;
  }
  return removed;
}

std::optional<std::filesystem::path> keepCorruptFileAside(const std::filesystem::path& path,
                                                          std::string* error) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string stem = path.string() + ".corrupt-" + stamp;
  // Never overwrite an earlier copy kept aside in the same second.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path target = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
    std::error_code ignored;
    if (std::filesystem::exists(target, ignored)) {
      continue;
    }
    if (::rename(path.c_str(), target.c_str()) != 0) {
      failWith(error, systemError("cannot keep aside", path));
      return std::nullopt;
    }
    return target;
  }
  failWith(error, "cannot find a free name to keep aside " + path.string());
  return std::nullopt;
}

}  // namespace platform
