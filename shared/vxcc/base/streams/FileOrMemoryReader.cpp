#include "shared/vxcc/base/streams/FileOrMemoryReader.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// Every load has room for this much at least, like any stream it could be written through.
constexpr size_t kInitialCapacity = 65536;
// Smaller loads come from memory the allocator has had before and need no help.
constexpr size_t kLargeLoadBytes = 4u << 20;
// A spare larger than this is not kept idle.
constexpr size_t kLargestSpareBytes = 256u << 20;

// Fresh memory costs a page fault for each 4 KiB page that the read first touches, one at a
// time, which made a large load many times slower than the read itself. Two remedies:
//
// - The storage of the last large load that was closed is kept for the next one (one buffer
//   at most), so a load after a load finds its pages in place and costs the read alone.
// - Fresh storage asks the kernel for transparent huge pages and to put every page in place
//   in one call before the read. Both are hints: where the kernel declines, the load works
//   as before.
//
// The file is not mapped instead: a file cut short by another process while mapped would kill
// this one with SIGBUS at the next read, and readers hand out a writable, owned buffer.
class SpareStorage {
 public:
  // The spare when it holds `size` bytes without wasting more than as much again; else none.
  OwnedStorage take(size_t size) {
    std::lock_guard guard(mutex_);
    if (spare_.bytes == nullptr || spare_.capacity < size || spare_.capacity / 2 > size) {
      return {};
    }
    const OwnedStorage taken = spare_;
    spare_ = {};
    return taken;
  }

  void keep(OwnedStorage storage) {
    if (storage.capacity < kLargeLoadBytes || storage.capacity > kLargestSpareBytes) {
      std::free(storage.bytes);
      return;
    }
    std::lock_guard guard(mutex_);
    std::free(spare_.bytes);
    spare_ = storage;
  }

 private:
  std::mutex mutex_;
  OwnedStorage spare_;
};

// Never destroyed: readers may close during the process's exit.
SpareStorage& spareStorage() {
  static SpareStorage* const instance = new SpareStorage;
  return *instance;
}

void populateForFill(uint8_t* start, size_t size) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size + page - 1) & ~(page - 1);
  void* const range = reinterpret_cast<void*>(begin);
  madvise(range, end - begin, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  madvise(range, end - begin, MADV_POPULATE_WRITE);
#endif
}

// Loads a regular file whole; null when it is not one, does not fit or cannot be read.
std::unique_ptr<MemoryStream> loadWhole(FILE* file) {
  struct stat info {};
  // fstat, not a seek to the end: a folder opens fine and reports a meaningless size.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    return nullptr;
  }
  const auto size = static_cast<uint64_t>(info.st_size);
  if (size > SIZE_MAX) {
    return nullptr;
  }
  const bool large = size >= kLargeLoadBytes;
  OwnedStorage storage = large ? spareStorage().take(static_cast<size_t>(size)) : OwnedStorage{};
  const bool fresh = storage.bytes == nullptr;
  if (fresh) {
    // Taken at the file's size in one go and not cleared: the read fills every byte.
    storage.capacity = std::max(static_cast<size_t>(size), kInitialCapacity);
    storage.bytes = static_cast<uint8_t*>(std::malloc(storage.capacity));
    if (storage.bytes == nullptr) {
      return nullptr;
    }
  }
  auto memory = std::unique_ptr<MemoryStream>(new (std::nothrow) MemoryStream(storage));
  if (!memory) {
    std::free(storage.bytes);
    return nullptr;
  }
  if (!memory->resizeForFill(static_cast<size_t>(size))) {
    return nullptr;
  }
  if (large && fresh) {
    populateForFill(memory->start(), static_cast<size_t>(size));
  }
  if (size > 0 && fread(memory->start(), 1, static_cast<size_t>(size), file) != size) {
    return nullptr;
  }
  return memory;
}

}  // namespace

FileOrMemoryReader::~FileOrMemoryReader() {
  close();
}

bool FileOrMemoryReader::open(const char* path, bool keepFile) {
  close();
  FILE* file = path != nullptr ? fopen(path, "rb") : nullptr;
  if (file == nullptr) {
    fprintf(stderr, "File %s not found !! \n", path != nullptr ? path : "(null)");
    return false;
  }
  if (keepFile) {
    file_.reset(new (std::nothrow) FileStream(file));
    if (!file_) {
      fclose(file);
      return false;
    }
    return true;
  }
  memory_ = loadWhole(file);
  fclose(file);
  return memory_ != nullptr;
}

void FileOrMemoryReader::seek(uint64_t offset) {
  if (file_) {
    if (offset <= static_cast<uint64_t>(INT64_MAX)) {
      fseeko(file_->file(), static_cast<off_t>(offset), SEEK_SET);
    }
  } else if (memory_) {
    // Beyond the data the cursor stops at its end: a reader then finds nothing, as at the
    // end of a file, and never leaves the buffer.
    const size_t size = memory_->size();
    memory_->setPosition(offset < size ? static_cast<size_t>(offset) : size);
  }
}

uint64_t FileOrMemoryReader::tell() const {
  if (file_) {
    const off_t position = ftello(file_->file());
    return position < 0 ? 0 : static_cast<uint64_t>(position);
  }
  if (memory_) {
    return memory_->position();
  }
  return 0;
}

void FileOrMemoryReader::close() {
  if (memory_ && memory_->capacity() >= kLargeLoadBytes) {
    spareStorage().keep(memory_->releaseStorage());
  }
  memory_.reset();
  file_.reset();
}
