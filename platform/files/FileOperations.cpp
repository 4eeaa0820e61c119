/*
 * Wraps std::filesystem and POSIX calls for listing, copying, removing and reading files. Failures
 * are reported through error codes rather than exceptions, and symbolic links are handled as
 * themselves.
 */
#include "platform/files/FileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {
namespace {

// True when there was no error; the message is written only when the caller passed a place for it.
bool report(const std::error_code& ec, std::string* error) {
  if (ec && error != nullptr) {
    *error = ec.message();
  }
  return !ec;
}

}  // namespace

std::vector<fs::path> deepEnumerate(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ec;
  // Without follow_directory_symlink the iterator lists a link and does not enter it.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  // The first error ends the walk and the entries listed so far are returned. A missing folder
  // fails in the constructor, so the loop never runs.
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    entries.push_back(it->path().lexically_relative(folder));
  }
  return entries;
}

bool removeItem(const fs::path& path, std::string* error) {
  std::error_code ec;
  // symlink_status is used, so a dangling link counts as present and can be removed.
  if (!fs::exists(fs::symlink_status(path, ec))) {
    if (error != nullptr) {
      *error = "no such file";
    }
    return false;
  }
  // remove_all removes links themselves and does not descend through them.
  fs::remove_all(path, ec);
  return report(ec, error);
}

bool copyItem(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  if (fileExists(to)) {
    if (error != nullptr) {
      *error = "the target exists";
    }
    return false;
  }
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  return report(ec, error);
}

std::size_t countEntries(const fs::path& folder) {
  std::error_code ec;
  std::size_t count = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    ++count;
  }
  return count;
}

bool fileExists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool createDirectory(const fs::path& path, bool withIntermediates, std::string* error) {
  std::error_code ec;
  if (withIntermediates) {
    // Success of this call does not prove that a directory stands at the path, so it is checked
    // afterwards and anything else becomes not_a_directory.
    fs::create_directories(path, ec);
    if (!ec && !fs::is_directory(path, ec)) {
      ec = std::make_error_code(std::errc::not_a_directory);
    }
  } else if (!fs::create_directory(path, ec) && !ec) {
    ec = std::make_error_code(std::errc::file_exists);
  }
  return report(ec, error);
}

bool isPlainPathComponent(std::string_view name) {
  constexpr std::size_t kMaxComponentBytes = 200;
  // The three-byte view keeps the NUL in the searched set; a plain literal would end before it.
  return !name.empty() && name.size() <= kMaxComponentBytes && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::string> readRegularFileNoFollow(const std::filesystem::path& path,
                                                   std::uintmax_t maxBytes) {
  // O_NOFOLLOW fails on a link in the last component, and O_NONBLOCK keeps the open from waiting
  // on a FIFO. fstat then checks the descriptor that was actually opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return std::nullopt;
  }
  std::optional<std::string> bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uintmax_t>(info.st_size) <= maxBytes) {
    std::string content;
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    bool failed = false;
    while (done < content.size()) {
      const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        failed = got < 0;
        break;
      }
      done += static_cast<std::size_t>(got);
    }
    // A file that shrank while read is taken as far as it went.
    content.resize(done);
    if (!failed) {
      bytes = std::move(content);
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace platform
