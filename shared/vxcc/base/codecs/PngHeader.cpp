/*
 * Reads the first 24 bytes of a file and checks them against the PNG signature and an IHDR chunk
 * header of length 13. If they match, it returns the width and height fields. The descriptor is
 * opened non-blocking and must be a regular file before any read. It is closed before the bytes
 * are judged.
 */
#include "shared/vxcc/base/codecs/PngHeader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The 24 bytes are 8 of signature, 4 of chunk length, 4 of chunk type, then 4 of width and 4 of
// height, all big-endian.
constexpr std::size_t kHeaderBytes = 24;
// IHDR's data: width, height, bit depth, colour type, compression, filter, interlace.
constexpr uint32_t kIhdrLength = 13;
// Sides are at most 2^31 - 1 in the format.
constexpr uint32_t kMaxSide = 0x7FFFFFFFu;

uint32_t bigEndian(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

// Loops because read may return fewer bytes than asked. A zero count (end of file before 24 bytes)
// or an error fails the whole header.
bool readHeader(int descriptor, unsigned char (&header)[kHeaderBytes]) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  std::size_t done = 0;
  while (done < kHeaderBytes) {
    const ssize_t count = ::read(descriptor, header + done, kHeaderBytes - done);
    if (count <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

bool readPngSize(const std::string& path, uint32_t& width, uint32_t& height) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    return false;
  }
  unsigned char header[kHeaderBytes];
  const bool read = readHeader(descriptor, header);
  ::close(descriptor);
  if (!read || std::memcmp(header, kSignature, sizeof(kSignature)) != 0 ||
      bigEndian(header + 8) != kIhdrLength || std::memcmp(header + 12, "IHDR", 4) != 0) {
    return false;
  }
  const uint32_t declaredWidth = bigEndian(header + 16);
  const uint32_t declaredHeight = bigEndian(header + 20);
  // Zero sides and sides with the top bit set are rejected. Width and height are assigned only
  // after every check passes, so the outputs stay untouched on any failure.
  if (declaredWidth == 0 || declaredHeight == 0 || declaredWidth > kMaxSide ||
      declaredHeight > kMaxSide) {
    return false;
  }
  width = declaredWidth;
  height = declaredHeight;
  return true;
}
