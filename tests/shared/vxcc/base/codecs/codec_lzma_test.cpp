#include <gtest/gtest.h>

#include <random>
#include <string>

#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/codecs/LzmaStream.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "tests/shared/vxcc/base/codecs/codec_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// Lets a huge allocation fail instead of ending the test, as it can on a device.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=2048";
}
#endif

namespace {

const std::string kHeader("\x5D\x00\x00\x00\x01", 5);

std::string compress(const std::string& data) {
  MemoryStream out(16);
  uint32_t length = static_cast<uint32_t>(data.size());
  EXPECT_TRUE(lzmaCompressBuffer(reinterpret_cast<const uint8_t*>(data.data()), length, out));
  return std::string(reinterpret_cast<const char*>(out.start()), out.size());
}

bool expand(const std::string& container, std::string& data) {
  MemoryStream out(16);
  uint32_t length = static_cast<uint32_t>(container.size());
  const bool ok =
      lzmaDecompressBuffer(reinterpret_cast<const uint8_t*>(container.data()), length, out);
  data.assign(reinterpret_cast<const char*>(out.start()), out.size());
  return ok;
}

// An empty vector hands over a null address with its length of 0.
TEST(LzmaBuffer, NothingAtANullAddressRoundTripsToNothing) {
  MemoryStream packed(16);
  uint32_t length = 0;
  ASSERT_TRUE(lzmaCompressBuffer(nullptr, length, packed));
  std::string back = "x";
  EXPECT_TRUE(expand(std::string(reinterpret_cast<const char*>(packed.start()), packed.size()),
                     back));
  EXPECT_TRUE(back.empty());
}

TEST(LzmaBuffer, SmallAndLargeInputsRoundTripBehindTheFixedHeader) {
  const std::string monaco = readMonacoExtract();
  ASSERT_EQ(monaco.size(), 1759101u) << "the Monaco extract is missing";
  for (const std::string& data : {std::string("0123456789"), monaco}) {
    const std::string container = compress(data);
    EXPECT_EQ(container.substr(0, 5), kHeader);
    std::string back;
    EXPECT_TRUE(expand(container, back));
    EXPECT_TRUE(back == data) << "size " << data.size();
  }
}

TEST(LzmaBuffer, TheMonacoContainerCutByOneByteFails) {
  const std::string container = compress(readMonacoExtract());
  std::string back;
  EXPECT_FALSE(expand(container.substr(0, container.size() - 1), back));
}

// Each expansion allocates the decoder's whole window, which the sanitizers make cost tens of
// milliseconds: a text of a few hundred bytes has cuts in the header, in the range coder's
// first bytes, amid literals and amid matches, as a longer one has.
TEST(LzmaBuffer, EveryCutOfASmallContainerFails) {
  std::mt19937 random(5);
  const std::string data = randomText(random, 500);
  const std::string container = compress(data);
  for (std::size_t size = 0; size < container.size(); ++size) {
    std::string back;
    EXPECT_FALSE(expand(container.substr(0, size), back)) << "cut to " << size;
  }
}

TEST(LzmaBuffer, RefusesBadHeaders) {
  std::string back;
  EXPECT_FALSE(expand(std::string("\x5D\x00\x00\x00", 4), back));
  EXPECT_TRUE(back.empty());
  std::string container = compress("some data");
  container[0] = static_cast<char>(225);  // lc/lp/pb out of range
  EXPECT_FALSE(expand(container, back));
}

TEST(LzmaBuffer, AHugeDeclaredDictionaryIsCutAndStillDecodes) {
  // A 40-byte body must not make the decoder allocate a 4 GiB window (the sanitizer's
  // allocation limit above would make that allocation fail).
  std::string container = compress("a small payload");
  container.replace(1, 4, "\xFF\xFF\xFF\xFF");
  std::string back;
  EXPECT_TRUE(expand(container, back));
  EXPECT_EQ(back, "a small payload");
}

TEST(LzmaBuffer, MutatedContainersNeverCrash) {
  std::mt19937 random(11);
  const std::string data = randomText(random, 5000);
  const std::string container = compress(data);
  for (int round = 0; round < 300; ++round) {
    const std::string mutated = mutate(random, container);
    std::string back;
    // Without a checksum a flipped byte may decode to other data; a cut never passes.
    const bool ok = expand(mutated, back);
    if (mutated.size() < container.size()) {
      EXPECT_FALSE(ok) << "round " << round;
    }
  }
}

TEST(LzmaDecompressStream, ExpandsFromTheCursorAndLeavesItInPlace) {
  const std::string data = "expand me, only me, " + std::string(500, 'q');
  std::string buffer = "JUNK" + compress(data);
  MemoryStream source(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size());
  ASSERT_TRUE(source.setPosition(4));
  MemoryStream out(16);
  EXPECT_TRUE(lzmaDecompressStream(source, out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.start()), out.size()), data);
  EXPECT_EQ(source.position(), 4u);
}

TEST(LzmaCompress, ATooSmallDestinationFails) {
  std::string input(4000, 'a');
  input += randomText(*std::make_unique<std::mt19937>(3), 4000);
  MemoryStream source(reinterpret_cast<uint8_t*>(input.data()), input.size());
  uint8_t room[32];
  MemoryStream destination(room, sizeof(room));
  EXPECT_FALSE(lzmaCompress(source, destination));
}

TEST(LzmaCompress, ReadsFromTheCursorAndAdvancesIt) {
  std::string input = "skip" + std::string(100, 'k');
  MemoryStream source(reinterpret_cast<uint8_t*>(input.data()), input.size());
  ASSERT_TRUE(source.setPosition(4));
  MemoryStream packed(16);
  ASSERT_TRUE(lzmaCompress(source, packed));
  EXPECT_EQ(source.remaining(), 0u);
  std::string back;
  EXPECT_TRUE(
      expand(std::string(reinterpret_cast<const char*>(packed.start()), packed.size()), back));
  EXPECT_EQ(back, std::string(100, 'k'));
}

}  // namespace
