#include "tools/standin/gzip.h"

#include <zlib.h>

#include <stdexcept>

#include "tools/standin/GzipWriter.h"

namespace standin {
namespace {

constexpr std::size_t kBombBlock = std::size_t{1} << 20;

void appendLittleEndian32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xff));
  }
}

// Raw deflate of blocks of zeros, each ending byte-aligned with a fresh dictionary, so
// that equal blocks compress to equal bytes.
class ZeroDeflater {
 public:
  ZeroDeflater() : zeros_(kBombBlock, '\0') {
    if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
      throw std::runtime_error("gzip bomb: deflateInit2 failed");
    }
  }
  ~ZeroDeflater() { deflateEnd(&stream_); }
  ZeroDeflater(const ZeroDeflater&) = delete;
  ZeroDeflater& operator=(const ZeroDeflater&) = delete;

  std::string block(std::size_t size, int flush) {
    std::string out;
    char buffer[16384];
    stream_.next_in = reinterpret_cast<Bytef*>(zeros_.data());
    stream_.avail_in = static_cast<uInt>(size);
    int result = Z_OK;
    do {
      stream_.next_out = reinterpret_cast<Bytef*>(buffer);
      stream_.avail_out = sizeof buffer;
      result = deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) {
        throw std::runtime_error("gzip bomb: deflate failed");
      }
      out.append(buffer, sizeof buffer - stream_.avail_out);
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    return out;
  }

  std::uint32_t crcOfZeros(std::size_t size) const {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(zeros_.data()), static_cast<uInt>(size)));
  }

 private:
  std::string zeros_;
  z_stream stream_{};
};

}  // namespace

std::string gzipCompress(std::string_view data) {
  // Keeps the input and zlib's worst-case output within one 32-bit deflate call.
  constexpr std::size_t kLargestBody = std::size_t{1} << 30;
  if (data.size() > kLargestBody) {
    throw std::length_error("gzip body too large");
  }
  // Even an empty body has a gzip header and trailer, so no bytes means zlib failed.
  std::string out = GzipWriter{}.write(std::string(data));
  if (out.empty()) {
    throw std::runtime_error("gzip compression failed");
  }
  return out;
}

std::string gzipBomb(std::uint64_t expandedSize) {
  ZeroDeflater deflater;
  // Magic, deflate, no flags, no time, no extra flags, Unix.
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  const std::uint64_t wholeBlocks = expandedSize / kBombBlock;
  const auto rest = static_cast<std::size_t>(expandedSize % kBombBlock);
  const std::uint32_t blockCrc = deflater.crcOfZeros(kBombBlock);
  uLong crc = 0;
  std::string repeated;
  for (std::uint64_t i = 0; i < wholeBlocks; ++i) {
    // The first two blocks are compressed: the first starts the stream, the second
    // shows what every later one looks like.
    if (i < 2) {
      repeated = deflater.block(kBombBlock, Z_FULL_FLUSH);
    }
    out += repeated;
    crc = crc32_combine(crc, blockCrc, static_cast<z_off_t>(kBombBlock));
  }
  out += deflater.block(rest, Z_FINISH);
  crc = crc32_combine(crc, deflater.crcOfZeros(rest), static_cast<z_off_t>(rest));
  appendLittleEndian32(out, static_cast<std::uint32_t>(crc));
  appendLittleEndian32(out, static_cast<std::uint32_t>(expandedSize & 0xffffffffu));
  return out;
}

}  // namespace standin
