/*
 * Checks that standin::gzipBomb yields one valid gzip member that inflates to exactly the asked
 * number of bytes, all of them zero. From 1 MiB up, the compressed form must also be under a
 * five-hundredth of that size. inflatedSize streams the member through zlib in 64 KiB slices and
 * gives -1 on the first non-zero byte, a broken stream or bytes left after the member.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "tools/standin/gzip.h"

namespace {

// Inflates the whole gzip member, checking its CRC and length trailer; -1 when it is
// not a valid gzip file.
std::int64_t inflatedSize(const std::string& gzip) {
  z_stream stream{};
  // Adding 16 to MAX_WBITS makes zlib expect the gzip wrapper and verify its CRC and length
  // trailer.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    return -1;
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  static char buffer[1 << 16];
  std::int64_t total = 0;
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    total += static_cast<std::int64_t>(sizeof buffer - stream.avail_out);
    for (std::size_t i = 0; i < sizeof buffer - stream.avail_out; ++i) {
      if (buffer[i] != 0) {
        inflateEnd(&stream);
        return -1;
      }
    }
  }
  // Bytes after the member leave avail_in non-zero, so trailing data also counts as invalid.
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole ? total : -1;
}

TEST(GzipBomb, InflatesToExactlyTheAskedSizeWithAValidTrailer) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  for (const std::uint64_t size :
       {std::uint64_t{0}, std::uint64_t{1000}, kMiB, 2 * kMiB, 3 * kMiB + 5, 64 * kMiB}) {
    const std::string bomb = standin::gzipBomb(size);
    EXPECT_EQ(inflatedSize(bomb), static_cast<std::int64_t>(size)) << size;
    if (size >= kMiB) {
      // For 64 MiB the output must stay under 134217 bytes, which is 67108864 / 500 with integer
      // division.
      EXPECT_LT(bomb.size(), size / 500) << size;
    }
  }
}

}  // namespace
