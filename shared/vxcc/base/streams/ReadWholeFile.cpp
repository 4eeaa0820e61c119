/*
 * Two whole-file readers. readWholeFile loads through FileOrMemoryReader's in-memory path and
 * copies the result into a vector. readRegularFileCapped uses POSIX calls to check the file's type
 * and size before it allocates anything, then reads until the buffer is full or the file stops
 * giving bytes. Descriptor closes the handle on every return.
 */
#include "shared/vxcc/base/streams/ReadWholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/vxcc/base/streams/FileOrMemoryReader.h"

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

}  // namespace

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FileOrMemoryReader reader;
  if (!reader.open(path.c_str(), false)) {
    return false;
  }
  const MemoryStream& loaded = *reader.memory();
  // An empty file counts as failure, and bytes is untouched on every false return.
  if (loaded.size() == 0) {
    return false;
  }
  bytes.assign(loaded.start(), loaded.dataEnd());
  return true;
}

CappedReadResult readRegularFileCapped(const std::string& path, std::size_t maxBytes,
                                       std::string& bytes) {
  bytes.clear();
  // Non-blocking, so that a FIFO in the file's place cannot stall the open.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    return CappedReadResult::kMissing;
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return CappedReadResult::kMissing;
  }
  // The size is checked before resize, so the allocation never exceeds maxBytes.
  if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > maxBytes) {
    return CappedReadResult::kTooLarge;
  }
  bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    // An interrupted read is retried. End of file or any other error ends the loop, keeps what was
    // filled and still answers kRead.
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return CappedReadResult::kRead;
}
