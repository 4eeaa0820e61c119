#include "shared/vxcc/data/elevation/ElevationTile.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/streams/CappedSink.h"
#include "shared/vxcc/base/streams/MemoryStream.h"

namespace {

// 4 * h must stay a signed 16-bit number of metres.
constexpr int32_t kLowestStep = -8192;
constexpr int32_t kHighestStep = 8191;
// The container's header: the coder's settings byte, then the window size (little-endian).
constexpr std::size_t kLzmaPropertyBytes = 5;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

int16_t deltaAt(const uint8_t* bytes, std::size_t index) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * index]) |
                              static_cast<uint16_t>(bytes[2 * index + 1]) << 8);
}

}  // namespace

bool ElevationTile::decode(const uint8_t* bytes, std::size_t length, Samples& metres) {
  if (bytes == nullptr || length == 0) {
    return false;
  }
  // A tile never refers back further than its own size, so the window the header declares
  // (16 MiB from the engine's encoder) is cut to that: the decoder then allocates a tile's
  // worth of window rather than whatever the file asks for.
  std::vector<uint8_t> input(bytes, bytes + (length < kBytes ? length : kBytes));
  if (input.size() >= kLzmaPropertyBytes) {
    const uint32_t declared =
        static_cast<uint32_t>(input[1]) | static_cast<uint32_t>(input[2]) << 8 |
        static_cast<uint32_t>(input[3]) << 16 | static_cast<uint32_t>(input[4]) << 24;
    if (declared > kBytes) {
      for (int i = 0; i < 4; ++i) {
        input[1 + i] = static_cast<uint8_t>(kBytes >> (8 * i));
      }
    }
  }
  MemoryStream expanded(kBytes);
  // One byte past the size is refused, so a longer stream fails rather than being cut.
  CappedSink capped(expanded, kBytes);
  uint32_t inputLength = static_cast<uint32_t>(input.size());
  if (!lzmaDecompressBuffer(input.data(), inputLength, capped) || capped.overLimit() ||
      expanded.size() != kBytes) {
    return false;
  }
  const uint8_t* deltas = expanded.start();
  // Heights in 4 m steps, the row above and this one, kept in 32 bits: inside the accepted
  // range the 16-bit prediction of the format gives the same values, and any wrap of it
  // lands outside that range.
  std::array<int32_t, kSide> above{};
  std::array<int32_t, kSide> row{};
  metres.resize(kSampleCount);
  for (int32_t r = 0; r < kSide; ++r) {
    for (int32_t c = 0; c < kSide; ++c) {
      const std::size_t at = static_cast<std::size_t>(r) * kSide + c;
      const int32_t left = c == 0 ? 0 : row[c - 1];
      const int32_t aboveLeft = c == 0 ? 0 : above[c - 1];
      const int32_t step = above[c] + left - aboveLeft + deltaAt(deltas, at);
      if (step < kLowestStep || step > kHighestStep) {
        return false;
      }
      row[c] = step;
      metres[at] = static_cast<int16_t>(step * 4);
    }
    above = row;
  }
  return true;
}

ElevationTile::Read ElevationTile::readFile(const std::string& path, Samples& metres) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? Read::kAbsent : Read::kUnreadable;
  }
  if (!S_ISREG(info.st_mode)) {
    return Read::kUnreadable;
  }
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return errno == ENOENT ? Read::kAbsent : Read::kUnreadable;
  }
  std::vector<uint8_t> bytes(kBytes);
  const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file.get());
  if (read < bytes.size() && std::ferror(file.get()) != 0) {
    return Read::kUnreadable;
  }
  return decode(bytes.data(), read, metres) ? Read::kDecoded : Read::kDamaged;
}

float ElevationTile::heightAt(const Samples& metres, int32_t column, int32_t row, int32_t fx,
                              int32_t fy) {
  const std::size_t at = static_cast<std::size_t>(row) * kSide + column;
  const int32_t a = metres[at];
  const int32_t b = metres[at + 1];
  const int32_t e = metres[at + kSide];
  const int32_t f = metres[at + kSide + 1];
  const float top = static_cast<float>(a * (kSpacingSteps - fx) + b * fx) / kSpacingSteps;
  const float bottom = static_cast<float>(e * (kSpacingSteps - fx) + f * fx) / kSpacingSteps;
  return (static_cast<float>(kSpacingSteps - fy) * top + static_cast<float>(fy) * bottom) /
         kSpacingSteps;
}
