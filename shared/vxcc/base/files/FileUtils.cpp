/*
 * Filesystem helpers over POSIX calls: path splitting, folder creation and removal, listing and
 * breadth-first walking, and copying, moving and writing files. Copies go to a temporary name
 * ending in .tstmp that is then renamed over the target. The recursive copy and the walk remember
 * folders by device and inode, so a link back up the tree ends the descent. Results are reported
 * as bool, -1 or empty lists, and many failures are logged to the Core module.
 */
#include "shared/vxcc/base/files/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <set>
#include <utility>

#include "shared/vxcc/base/files/DirectoryIterator.h"
#include "shared/vxcc/base/log/EngineLog.h"

namespace {

constexpr size_t kCopyBufferSize = 65536;
constexpr const char* kTempSuffix = ".tstmp";

using FileIdentity = std::pair<dev_t, ino_t>;

// Adds one slash only when the folder lacks one. An empty folder gives "/name".
std::string joinPath(const std::string& folder, const char* name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

// Last name of a folder path; trailing slashes do not count as the end of the name.
std::string lastNameOf(const std::string& folder) {
  // For "a/b//" the name is "b". A lone "/" gives an empty name.
  size_t end = folder.size();
  while (end > 1 && folder[end - 1] == '/') {
    --end;
  }
  const std::string trimmed = folder.substr(0, end);
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Takes every byte or fails: a short write is retried, EINTR too.
bool writeAll(int fd, const void* bytes, size_t length) {
  const auto* cursor = static_cast<const uint8_t*>(bytes);
  while (length > 0) {
    const ssize_t written = ::write(fd, cursor, length);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // A zero count with bytes left counts as failure, so the loop cannot spin.
    if (written == 0) {
      return false;
    }
    cursor += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// Retries a read interrupted by a signal. It returns the count, 0 at end of file, or -1 with errno
// set.
ssize_t readSome(int fd, void* buffer, size_t length) {
  for (;;) {
    const ssize_t count = ::read(fd, buffer, length);
    if (count >= 0 || errno != EINTR) {
      return count;
    }
  }
}

int openForWriting(const std::string& path) {
  // Truncates an existing target. New files get 0666 less the umask.
  return ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
}

// Compares device and inode, so two paths reaching one file, for example through a link, count as
// the same. Returns false if either path cannot be stat'ed.
bool sameFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Copies sourceFolder as a folder of the same last name inside targetFolder. Each created
// destination's identity goes into created, so a target inside its source is not descended into.
// lstat means links are neither followed nor copied, only folders and regular files are. Returns
// false if any entry failed, after trying the rest.
bool copyDirectoryInto(const std::string& sourceFolder, const std::string& targetFolder,
                       std::set<FileIdentity>& created) {
  const std::string destination = joinPath(targetFolder, lastNameOf(sourceFolder).c_str());
  if (!isDirectory(destination) && !makeDirRecursive(destination)) {
    return false;
  }
  struct stat destinationInfo {};
  if (stat(destination.c_str(), &destinationInfo) == 0) {
    created.insert({destinationInfo.st_dev, destinationInfo.st_ino});
  }
  bool allCopied = true;
  DirectoryIterator entries(sourceFolder, "");
  std::string path;
  std::string name;
  while (entries.next(path, name)) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      allCopied = false;
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      // A copy made inside its own source is not copied again.
      if (created.count({info.st_dev, info.st_ino}) == 0 &&
          !copyDirectoryInto(path, destination, created)) {
        allCopied = false;
      }
    } else if (S_ISREG(info.st_mode)) {
      if (!copyFileViaTemp(path, joinPath(destination, name.c_str()))) {
        allCopied = false;
      }
    }
  }
  return allCopied;
}

}  // namespace

// Tries mkdir first and climbs to the parent only on ENOENT, so existing prefixes cost one call.
// For "a/b/c" with only "a" present, mkdir a/b/c fails, the recursion creates a/b, then a/b/c is
// made.
bool makeDirRecursive(const std::string& input) {
  if (input.empty()) {
    return true;
  }
  std::string path = input;
  // Every trailing slash goes ("a//" names "a"); "/" itself stays, it names the root.
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  if (mkdir(path.c_str(), 0777) == 0) {
    return true;
  }
  // An existing directory counts as success. An existing entry of another kind fails.
  if (errno == EEXIST) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      engineLogError(EngineLogModule::Core, "stat(%s)", path.c_str());
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      return true;
    }
    engineLogError(EngineLogModule::Core, "makeDirRecursive(): '%s' exists and is not a directory",
                   path.c_str());
    return false;
  }
  if (errno == ENOENT) {
    const size_t slash = path.rfind('/');
    // A slash at position 0 is the root: nothing left to create above it.
    if (slash != std::string::npos && slash >= 1) {
      if (!makeDirRecursive(path.substr(0, slash))) {
        return false;
      }
      if (mkdir(path.c_str(), 0777) == 0) {
        return true;
      }
    }
  }
  engineLogError(EngineLogModule::Core, "makeDirRecursive(): mkdir(%s) error", path.c_str());
  return false;
}

// Tries rmdir first, so an empty folder costs one call. On ENOTEMPTY or EEXIST it removes every
// entry and retries. It stops at the first entry it cannot remove.
bool removeRecursive(const std::string& path) {
  struct stat info {};
  // lstat: a link is removed as a link, never followed into its target.
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return unlink(path.c_str()) == 0;
  }
  if (rmdir(path.c_str()) == 0) {
    return true;
  }
  if (errno != ENOTEMPTY && errno != EEXIST) {
    return false;
  }
  {
    // Scoped so the iterator closes its stream before the final rmdir.
    DirectoryIterator entries(path, "");
    std::string entryPath;
    std::string name;
    while (entries.next(entryPath, name)) {
      if (!removeRecursive(entryPath)) {
        return false;
      }
    }
  }
  return rmdir(path.c_str()) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// O_NONBLOCK keeps a FIFO from blocking the open, and the fstat then rejects anything but a
// regular file. With followLinks false, a final link component makes the open fail. On success the
// FILE owns the descriptor.
std::FILE* openRegularFileForReading(const std::string& path, bool followLinks) {
  if (path.empty()) {
    return nullptr;
  }
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                                                  (followLinks ? 0 : O_NOFOLLOW));
  if (descriptor < 0) {
    return nullptr;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  std::FILE* file = ::fdopen(descriptor, "rb");
  if (file == nullptr) {
    ::close(descriptor);
  }
  return file;
}

std::FILE* openRegularFileForWriting(const std::string& path, bool append) {
  if (path.empty()) {
    return nullptr;
  }
  // Without O_TRUNC: what the path names is emptied only once it proved a regular file.
  const int descriptor = ::open(path.c_str(),
                                O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                                    (append ? O_APPEND : 0),
                                0666);
  if (descriptor < 0) {
    return nullptr;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      (!append && ::ftruncate(descriptor, 0) != 0)) {
    ::close(descriptor);
    return nullptr;
  }
  std::FILE* file = ::fdopen(descriptor, append ? "ab" : "wb");
  if (file == nullptr) {
    ::close(descriptor);
  }
  return file;
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Follows links, and returns -1 for a missing path or anything but a regular file.
int64_t fileSize(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return -1;
  }
  return static_cast<int64_t>(info.st_size);
}

// The search starts before the last character, so a trailing slash is skipped: "a/b/" and "a/b"
// both give "a". Paths of two characters or fewer, and paths with no slash, come back unchanged.
std::string parentDirectory(const std::string& path) {
  if (path.size() <= 2) {
    return path;
  }
  const size_t slash = path.rfind('/', path.size() - 2);
  return slash == std::string::npos ? path : path.substr(0, slash);
}

// Everything after the last slash: "a/b.txt" gives "b.txt", "a/" gives "".
std::string fileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the trailing slash: "a/b.txt" gives "a/". With no slash the result is "".
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An empty path means the current folder.
std::string ensureTrailingSlash(const std::string& path) {
  if (path.empty()) {
    return "./";
  }
  return path.back() == '/' ? path : path + '/';
}

// Uses stat, so links count as the kind they point to. Entries that cannot be stat'ed are skipped.
// An empty folder argument returns without clearing names.
void listDirectory(const std::string& folder, std::vector<std::string>& names, int kind) {
  if (folder.empty()) {
    return;
  }
  names.clear();
  DirectoryIterator entries(folder, "");
  std::string path;
  std::string name;
  while (entries.next(path, name)) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      continue;
    }
    const bool wanted = kind == ListAllEntries ||
                        (kind == ListRegularFiles && S_ISREG(info.st_mode)) ||
                        (kind == ListDirectories && S_ISDIR(info.st_mode));
    if (wanted) {
      names.push_back(std::move(name));
    }
  }
}

// Keeps only entries whose names end in suffix and that are directories, links followed. An empty
// folder lists "." and a null suffix matches every name.
void listDirectoryWithSuffix(const std::string& folder, std::vector<std::string>& names,
                             const char* suffix) {
  const std::string base = folder.empty() ? std::string(".") : folder;
  const std::string wantedSuffix = suffix != nullptr ? suffix : "";
  names.clear();
  DirectoryIterator entries(base, wantedSuffix);
  std::string path;
  std::string name;
  while (entries.next(path, name)) {
    if (isDirectory(path)) {
      names.push_back(std::move(name));
    }
  }
}

// Breadth-first: folders wait in the deque, and matching files are appended to paths in the order
// met. paths is not cleared first.
void walkDirectory(const std::string& root, const std::string& suffix,
                   std::vector<std::string>& paths) {
  // Folders already walked, by identity: a link back up the tree must not loop for ever.
  std::set<FileIdentity> walked;
  struct stat rootInfo {};
  if (stat(root.c_str(), &rootInfo) == 0) {
    walked.insert({rootInfo.st_dev, rootInfo.st_ino});
  }
  std::deque<std::string> folders{root};
  while (!folders.empty()) {
    const std::string folder = std::move(folders.front());
    folders.pop_front();
    // Subfolders are walked whatever their names, so the suffix is tested here.
    DirectoryIterator entries(folder, "");
    std::string path;
    std::string name;
    while (entries.next(path, name)) {
      struct stat info {};
      if (stat(path.c_str(), &info) != 0) {
        continue;
      }
      if (S_ISDIR(info.st_mode)) {
        if (walked.insert({info.st_dev, info.st_ino}).second) {
          // The trailing slash is kept as is, since DirectoryIterator adds one only when missing.
          folders.push_back(path + '/');
        }
      } else if (nameMatchesSuffix(name, suffix)) {
        paths.push_back(path);
      }
    }
  }
}

// Streams in 64 KiB blocks. The target is created or truncated with 0666 less the umask.
bool copyFile(const std::string& source, const std::string& target) {
  // Opening a target that is the source itself would truncate it before the first read.
  if (source == target || sameFile(source, target)) {
    return true;
  }
  const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) {
    engineLogError(EngineLogModule::Core, "open(%s)", source.c_str());
    return false;
  }
  const int output = openForWriting(target);
  if (output < 0) {
    close(input);
    engineLogError(EngineLogModule::Core, "open(%s)", target.c_str());
    return false;
  }
  std::vector<uint8_t> buffer(kCopyBufferSize);
  bool copied = true;
  for (;;) {
    const ssize_t count = readSome(input, buffer.data(), buffer.size());
    if (count == 0) {
      break;
    }
    if (count < 0) {
      engineLogError(EngineLogModule::Core, "read()");
      copied = false;
      break;
    }
    if (!writeAll(output, buffer.data(), static_cast<size_t>(count))) {
      engineLogError(EngineLogModule::Core, "write()");
      copied = false;
      break;
    }
  }
  close(input);
  // A failed close of the output also fails the copy, but it is logged only when no earlier error
  // was, so one error is reported.
  if (close(output) != 0 && copied) {
    engineLogError(EngineLogModule::Core, "write()");
    copied = false;
  }
  return copied;
}

// The copy lands at target + ".tstmp" and is renamed over target, so target is not replaced until
// the copy succeeds.
bool copyFileViaTemp(const std::string& source, const std::string& target) {
  const std::string temporary = target + kTempSuffix;
  if (!copyFile(source, temporary)) {
    return false;
  }
  return rename(temporary.c_str(), target.c_str()) == 0;
}

// Writes bytes to target + ".tstmp" and renames it over target. On any failure the temporary is
// unlinked and target is left as it was.
bool writeFileAtomically(const std::string& target, std::string_view bytes) {
  const std::string temporary = target + kTempSuffix;
  // A planted link at the temporary name must not redirect the write.
  const int fd = ::open(temporary.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                        0666);
  if (fd < 0) {
    engineLogError(EngineLogModule::Core, "open(%s)", temporary.c_str());
    return false;
  }
  // An empty payload gives an empty file without any write call.
  const bool written = bytes.empty() || writeAll(fd, bytes.data(), bytes.size());
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temporary.c_str(), target.c_str()) != 0) {
    engineLogError(EngineLogModule::Core, "write(%s)", temporary.c_str());
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// rename fails across filesystems, so the fallback copies through a temporary and then unlinks the
// source.
bool moveFile(const std::string& source, const std::string& target) {
  if (rename(source.c_str(), target.c_str()) == 0) {
    return true;
  }
  if (!copyFileViaTemp(source, target)) {
    return false;
  }
  unlink(source.c_str());
  return true;
}

// Recreates the folder under targetParent and moves each entry into it. Folders move recursively.
// Everything else moves by rename, or by copy and unlink when rename fails. Returns false if any
// entry could not be moved.
bool moveDirectoryRecursive(const std::string& sourceFolder, const std::string& targetParent) {
  const std::string destination = targetParent + "/" + lastNameOf(sourceFolder);
  if (!isDirectory(destination)) {
    makeDirRecursive(destination);
  }
  bool allMoved = true;
  DirectoryIterator entries(sourceFolder, "");
  std::string path;
  std::string name;
  while (entries.next(path, name)) {
    struct stat info {};
    // A link to a folder is moved as a link, not entered.
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      if (!moveDirectoryRecursive(path, destination)) {
        allMoved = false;
      }
      continue;
    }
    const std::string target = destination + "/" + name;
    if (rename(path.c_str(), target.c_str()) == 0) {
      continue;
    }
    if (copyFileViaTemp(path, target)) {
      unlink(path.c_str());
    } else {
      allMoved = false;
    }
  }
  return allMoved;
}

// The source must be a directory. Its copy lands as a folder of the same last name inside
// targetFolder.
bool copyDirectoryRecursive(const std::string& sourceFolder, const std::string& targetFolder) {
  if (!isDirectory(sourceFolder)) {
    return false;
  }
  std::set<FileIdentity> created;
  return copyDirectoryInto(sourceFolder, targetFolder, created);
}

// If the first open fails, it creates the parent folders and tries once more. It writes in place,
// so a failed write can leave a partial file.
bool writeFile(const std::string& path, const void* bytes, size_t length) {
  int fd = openForWriting(path);
  if (fd < 0) {
    const std::string parent = parentDirectory(path);
    if (parent != path) {
      makeDirRecursive(parent);
    }
    fd = openForWriting(path);
    if (fd < 0) {
      engineLogError(EngineLogModule::Core, "open(%s)", path.c_str());
      return false;
    }
  }
  const bool written = length == 0 || writeAll(fd, bytes, length);
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    engineLogError(EngineLogModule::Core, "write()");
    return false;
  }
  return true;
}
