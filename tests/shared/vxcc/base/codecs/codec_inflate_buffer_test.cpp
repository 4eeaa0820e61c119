/*
 * Round-trips random text through a zlib compressor and inflateBuffer. It then checks that
 * corrupt, truncated, non-zlib or oversized input yields an empty vector rather than partial
 * output. It also checks that the caller's output bound stops a decompression bomb with little
 * heap growth. The local inflate helper ignores inflateBuffer's return value and judges only the
 * vector it leaves behind.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/InflateBuffer.h"
#include "tests/shared/vxcc/base/codecs/codec_test_support.h"
#include "tests/support/AllocationMeter.h"
#include "tools/standin/GzipWriter.h"

namespace {

std::vector<uint8_t> inflate(const std::string& coded, std::size_t maxOutput = 1u << 24) {
  // Seeding the vector with three bytes shows that inflateBuffer replaces its contents: a failure
  // must leave it empty, not holding these bytes.
  std::vector<uint8_t> out{1, 2, 3};  // replaced in every case
  inflateBuffer(reinterpret_cast<const uint8_t*>(coded.data()), coded.size(), out, maxOutput);
  return out;
}

TEST(InflateBuffer, OutputOfExactlyOneWorkingAreaAndMore) {
  std::mt19937 random(17);
  // Sizes 0, 1, exactly 131072, one byte past 131072 and a large input cover both sides of that
  // size.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{131072},
                                 std::size_t{131073}, std::size_t{1000000}}) {
    const std::string data = randomText(random, size);
    const std::vector<uint8_t> out = inflate(standin::zlibCompress(data));
    EXPECT_TRUE(std::string(out.begin(), out.end()) == data) << size;
  }
}

TEST(InflateBuffer, CorruptTruncatedOrEmptyInputLeavesAnEmptyVector) {
  std::mt19937 random(19);
  const std::string good = standin::zlibCompress(randomText(random, 200000));
  std::string badChecksum = good;
  // A zlib stream ends with its Adler-32 checksum, so flipping the last bit leaves the data
  // decodable but failing the check.
  badChecksum.back() ^= 0x01;
  const std::string cases[] = {"",
                               "x",
                               good.substr(0, good.size() / 2),
                               good.substr(0, good.size() - 1),
                               badChecksum,
                               standin::rawDeflate("raw data is not a zlib stream")};
  for (const std::string& coded : cases) {
    EXPECT_TRUE(inflate(coded).empty()) << coded.size();
  }
}

TEST(InflateBuffer, OutputPastTheCallersBoundIsRefusedWithoutGrowingPastIt) {
  std::mt19937 random(29);
  const std::string data = randomText(random, 300000);
  const std::string coded = standin::zlibCompress(data);
  EXPECT_EQ(inflate(coded, data.size()).size(), data.size());
  // A bound one byte short of the true size refuses the whole output instead of truncating it.
  EXPECT_TRUE(inflate(coded, data.size() - 1).empty());
  EXPECT_TRUE(inflate(coded, 0).empty());

  // 64 MiB of zeros in some 64 KiB: refused at a 1 MiB bound, the heap never growing by
  // more than twice the bound (the output vector doubles as it grows).
  const std::string bomb = standin::zlibCompress(std::string(64u << 20, '\0'), 9);
  // Guards the premise that a small input expands to a large output: the compressed bomb must be
  // under 128 KiB.
  ASSERT_LT(bomb.size(), 128u * 1024u);
  allocation_meter::PeakScope scope;
  EXPECT_TRUE(inflate(bomb, 1u << 20).empty());
  // The limit is twice the 1 MiB bound plus 256 KiB of slack.
  EXPECT_LT(scope.growth(), (2u << 20) + 256u * 1024u);
}

TEST(InflateBuffer, MutatedInputGivesTheOriginalOrNothing) {
  std::mt19937 random(23);
  const std::string data = randomText(random, 20000);
  const std::string good = standin::zlibCompress(data);
  for (int round = 0; round < 300; ++round) {
    const std::vector<uint8_t> out = inflate(mutate(random, good));
    if (!out.empty()) {
      ASSERT_TRUE(std::string(out.begin(), out.end()) == data) << round;
    }
  }
}

}  // namespace
