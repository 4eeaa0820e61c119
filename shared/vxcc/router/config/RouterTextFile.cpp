#include "shared/vxcc/router/config/RouterTextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string_view withoutLineEnd(std::string_view piece) {
  if (!piece.empty() && piece.back() == '\n') {
    piece.remove_suffix(1);
    if (!piece.empty() && piece.back() == '\r') {
      piece.remove_suffix(1);
    }
  }
  return piece;
}

}  // namespace

RouterTextFile::OpenResult RouterTextFile::open(const std::string& path) {
  bytes_.clear();
  position_ = 0;
  // Non-blocking, so that a FIFO in the file's place cannot stall the open.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    return OpenResult::kMissing;
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return OpenResult::kMissing;
  }
  if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > kMaxBytes) {
    return OpenResult::kTooLarge;
  }
  bytes_.resize(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  while (filled < bytes_.size()) {
    const ssize_t got = ::read(file.get(), bytes_.data() + filled, bytes_.size() - filled);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  // A file that shrank while it was read ends where the reading ended.
  bytes_.resize(filled);
  return OpenResult::kOpened;
}

bool RouterTextFile::nextPiece(std::size_t maxBytes, std::string_view& piece) {
  if (position_ >= bytes_.size() || maxBytes == 0) {
    return false;
  }
  const std::string_view rest = std::string_view(bytes_).substr(position_);
  const std::string_view window = rest.substr(0, maxBytes);
  const std::size_t newline = window.find('\n');
  const std::size_t length = newline == std::string_view::npos ? window.size() : newline + 1;
  position_ += length;
  piece = withoutLineEnd(rest.substr(0, length));
  return true;
}

bool RouterTextFile::nextLine(std::string_view& line) {
  std::string_view piece;
  while (nextPiece(kMaxPieceBytes, piece)) {
    if (piece.substr(0, 2) != "/*") {
      line = piece;
      return true;
    }
    if (piece.find("*/", 2) != std::string_view::npos) {
      continue;
    }
    while (nextPiece(kMaxPieceBytes, piece) && piece.find("*/") == std::string_view::npos) {
    }
  }
  return false;
}
