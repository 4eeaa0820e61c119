#include "shared/vxcc/base/FileOrMemoryReader.h"

#include <sys/stat.h>

#include <new>

namespace {

constexpr size_t kInitialCapacity = 65536;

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
  auto memory = std::unique_ptr<MemoryStream>(new (std::nothrow) MemoryStream(kInitialCapacity));
  if (!memory || !memory->ownsStorage() || !memory->resizeForFill(static_cast<size_t>(size))) {
    return nullptr;
  }
  if (size > 0 && fread(memory->start(), 1, static_cast<size_t>(size), file) != size) {
    return nullptr;
  }
  return memory;
}

}  // namespace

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
  memory_.reset();
  file_.reset();
}
