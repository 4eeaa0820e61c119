// Reachable-area pieces from outside through the contour builder, then the point test at
// every piece's points. The bytes: a flag byte (bit 0 asks for holes, bit 1 leaves the
// unreached list missing), then pieces, each a header byte (bit 7 unreached, bit 6 an
// absolute start of two little-endian int32 follows, bits 0-5 the point count) and its
// points as little-endian int16 steps from the previous point.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "shared/vxcc/router/route/CDriveHull.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "reachable-area property broken: %s\n", what);
  std::abort();
}

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool has(size_t count) const { return size_ - position_ >= count; }
  uint8_t byte() { return data_[position_++]; }
  uint32_t word(size_t bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
      value |= static_cast<uint32_t>(data_[position_++]) << (8 * i);
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

int32_t clampToInt32(int64_t value) {
  return static_cast<int32_t>(value < INT32_MIN   ? INT32_MIN
                              : value > INT32_MAX ? INT32_MAX
                                                  : value);
}

void checkPoints(const CDriveHull& hull, const CDriveHull::Pieces& pieces) {
  for (const std::vector<int32_t>& piece : pieces) {
    for (size_t k = 0; k + 1 < piece.size(); k += 2) {
      const int32_t answer = hull.containsPoint(piece[k], piece[k + 1]);
      if (hull.status == eSUCCESS ? (answer != 0 && answer != 1) : answer != 2)
        fail("containsPoint answer");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader reader(data, size);
  if (!reader.has(1))
    return 0;
  const uint8_t flags = reader.byte();
  CDriveHull::Pieces inner;
  CDriveHull::Pieces outer;
  int64_t x = 0;
  int64_t y = 0;
  while (reader.has(1)) {
    const uint8_t header = reader.byte();
    if ((header & 0x40) != 0 && reader.has(8)) {
      x = static_cast<int32_t>(reader.word(4));
      y = static_cast<int32_t>(reader.word(4));
    }
    std::vector<int32_t> piece;
    for (int i = 0; i < (header & 0x3F) && reader.has(4); ++i) {
      x = clampToInt32(x + static_cast<int16_t>(reader.word(2)));
      y = clampToInt32(y + static_cast<int16_t>(reader.word(2)));
      piece.push_back(static_cast<int32_t>(x));
      piece.push_back(static_cast<int32_t>(y));
    }
    ((header & 0x80) != 0 ? outer : inner).push_back(std::move(piece));
  }

  SRouteSolverInput input;
  input.nonReachable = (flags & 1) != 0;
  if (!inner.empty() && inner.front().size() >= 2)
    input.startMercator = {inner.front()[0], inner.front()[1]};
  CDriveHull hull(1);
  hull.setInput(input);
  const RouteStatus status = hull.build(&inner, (flags & 2) != 0 ? nullptr : &outer);
  if (status != hull.status)
    fail("returned status");
  if (status == eSUCCESS) {
    if (hull.contourSizes.size() < 2 || hull.contourSizes[0] != 4)
      fail("world square and outline");
    int64_t total = 0;
    for (int16_t contourSize : hull.contourSizes) {
      if (contourSize <= 0)
        fail("contour size");
      total += contourSize;
    }
    if (total != static_cast<int64_t>(hull.points.size()))
      fail("contour sizes against points");
  } else if (status != eCOMPUTATION_ERROR) {
    fail("status");
  }
  checkPoints(hull, inner);
  checkPoints(hull, outer);
  return 0;
}
