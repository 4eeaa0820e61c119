/*
 * Tests how resolveRange sorts a Range header, for a given resource size, into Whole, Partial with
 * a first byte and length, or Unsatisfiable. It also tests the Content-Range strings built from
 * that result.
 */
#include "tools/standin/byte_range.h"

#include <gtest/gtest.h>

namespace {

using standin::RangeRequest;
using Kind = RangeRequest::Kind;

// first and length are checked only when kind is Partial.
struct RangeCase {
  const char* header;
  std::uint64_t size;
  Kind kind;
  std::uint64_t first;
  std::uint64_t length;
};

TEST(ByteRange, SingleRangesAgainstResourceSize) {
  // Worked cases, size 100: "bytes=-10" is the last ten bytes (first 90, length 10); an end past
  // the size is clipped, so 50-1000 gives length 50; a suffix longer than the resource gives all
  // 100. A start at or past the size, a zero suffix, or any range on an empty resource is
  // Unsatisfiable. The unit name ignores case.
  const RangeCase cases[] = {
      {"", 100, Kind::Whole, 0, 0},
      {"bytes=0-0", 100, Kind::Partial, 0, 1},
      {"bytes=50-", 100, Kind::Partial, 50, 50},
      {"bytes=50-1000", 100, Kind::Partial, 50, 50},
      {"Bytes=10-19", 100, Kind::Partial, 10, 10},
      {"bytes=-10", 100, Kind::Partial, 90, 10},
      {"bytes=-1000", 100, Kind::Partial, 0, 100},
      {"bytes=100-", 100, Kind::Unsatisfiable, 0, 0},
      {"bytes=-0", 100, Kind::Unsatisfiable, 0, 0},
      {"bytes=0-", 0, Kind::Unsatisfiable, 0, 0},
      {"bytes=-5", 0, Kind::Unsatisfiable, 0, 0},
      // Not served as ranges: the whole resource is the answer.
      {"bytes=0-1,5-6", 100, Kind::Whole, 0, 0},
      {"bytes=20-10", 100, Kind::Whole, 0, 0},
      {"items=0-1", 100, Kind::Whole, 0, 0},
      {"bytes=+1-2", 100, Kind::Whole, 0, 0},
      {"bytes=x-", 100, Kind::Whole, 0, 0},
      {"bytes=-", 100, Kind::Whole, 0, 0},
      {"bytes=99999999999999999999999-", 100, Kind::Whole, 0, 0},
  };
  for (const RangeCase& c : cases) {
    const RangeRequest range = standin::resolveRange(c.header, c.size);
    EXPECT_EQ(range.kind, c.kind) << c.header;
    if (c.kind == Kind::Partial) {
      EXPECT_EQ(range.first, c.first) << c.header;
      EXPECT_EQ(range.length, c.length) << c.header;
    }
  }
}

TEST(ByteRange, ContentRangeFields) {
  // Here first is 500 and length 500, so the last byte is 500 + 500 - 1 = 999.
  const RangeRequest range = standin::resolveRange("bytes=500-", 1000);
  EXPECT_EQ(standin::contentRange(range, 1000), "bytes 500-999/1000");
  EXPECT_EQ(standin::unsatisfiedContentRange(1000), "bytes */1000");
}

}  // namespace
