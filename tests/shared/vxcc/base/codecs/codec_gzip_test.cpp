#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "shared/vxcc/base/codecs/DeflateUnpack.h"
#include "shared/vxcc/base/codecs/GzipUnpack.h"
#include "tests/shared/vxcc/base/codecs/codec_test_support.h"
#include "tools/standin/GzipWriter.h"

namespace {

// The gzip trailer stores CRC-32 and ISIZE with the lowest byte first.
void appendLittleEndian32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// A gzip file written by hand, with every optional header field, so that the reader is
// not only checked against zlib's own writer.
std::string handWrittenGzip(const std::string& data) {
  // The flag byte 0x1E turns on the four optional fields appended below, in the order gzip lays
  // them out.
  std::string file = {'\x1F', '\x8B', '\x08', '\x1E', 1, 2, 3, 4, 0, 3};
  file += std::string("\x03\x00", 2) + "abc";  // FEXTRA: 3 bytes
  file += std::string("name.txt", 8) + '\0';   // FNAME
  file += std::string("a comment", 9) + '\0';  // FCOMMENT
  file += std::string("\x12\x34", 2);          // FHCRC, not checked
  file += standin::rawDeflate(data);
  appendLittleEndian32(file,
                       static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                                   static_cast<uInt>(data.size()))));
  // ISIZE is the length modulo 2^32, and the cast takes exactly that.
  appendLittleEndian32(file, static_cast<uint32_t>(data.size()));
  return file;
}

bool gunzipInPieces(const std::string& file, const std::vector<std::size_t>& cuts,
                    std::string& out) {
  StringSink sink;
  bool ok;
  {
    gzipUnpack unpacker(sink);
    ok = feedSplit(unpacker, file, cuts);
    // close runs whatever feeding returned, and ok stays true only when both succeed.
    ok = unpacker.close() && ok;
  }
  out = sink.bytes;
  return ok;
}

// Over 3000 bytes, mostly one repeated letter, so the text compresses well yet takes thousands of
// calls when fed one byte at a time.
const std::string kText =
    "The quick brown fox jumps over the lazy dog. 0123456789 " + std::string(3000, 'x') + " end";

TEST(GzipUnpack, HandWrittenHeaderWithEveryFlagFedOneByteAtATime) {
  const std::string file = handWrittenGzip(kText);
  std::vector<std::size_t> everyByte;
  // Cuts at every offset from 1 upward make every piece one byte long.
  for (std::size_t i = 1; i < file.size(); ++i) {
    everyByte.push_back(i);
  }
  std::string out;
  EXPECT_TRUE(gunzipInPieces(file, everyByte, out));
  EXPECT_EQ(out, kText);
}

TEST(GzipUnpack, PassesOutputOnInPiecesOfAtMost64KiB) {
  StringSink sink;
  gzipUnpack unpacker(sink);
  std::string text;
  // About 300 KB, several times the 64 KiB piece limit, so 300000 / 65536 gives at least 4 pieces.
  while (text.size() < 300000) {
    text += kText + std::to_string(text.size());
  }
  const std::string file = standin::GzipWriter{}.write(text);
  ASSERT_TRUE(unpacker.consume(file.data(), file.size()));
  EXPECT_TRUE(unpacker.close());
  EXPECT_EQ(sink.bytes, text);
  EXPECT_LE(sink.largestPiece, 65536u);
  EXPECT_GE(sink.pieces, static_cast<int>(text.size() / 65536));
  EXPECT_FALSE(sink.closed) << "the downstream stays open";
}

TEST(GzipUnpack, AHeaderPast64KiBIsRefusedWhereverItGrows) {
  // A name or comment without its closing NUL, and an extra field that declares more than
  // the limit allows: none is kept, each fails once the header passes 64 KiB.
  const std::string fixedHeader = {'\x1F', '\x8B', '\x08', 0, 0, 0, 0, 0, 0, 3};
  std::string name = fixedHeader;
  name[3] = 8;  // FNAME
  std::string comment = fixedHeader;
  comment[3] = 16;  // FCOMMENT
  std::string extra = fixedHeader;
  extra[3] = 4;  // FEXTRA of 65535 bytes, followed by a name
  extra[3] |= 8;
  extra += std::string("\xFF\xFF", 2);
  for (const std::string& start : {name, comment, extra}) {
    StringSink sink;
    gzipUnpack unpacker(sink);
    const std::string filler(1024, 'n');
    bool ok = unpacker.consume(start.data(), start.size());
    std::size_t fed = start.size();
    // Feeding stops at 1 MiB or at the first refusal. The refusal must come by 65 KiB, leaving one
    // 1 KiB piece of slack past the limit.
    while (ok && fed < (1u << 20)) {
      ok = unpacker.consume(filler.data(), filler.size());
      fed += filler.size();
    }
    EXPECT_FALSE(ok) << int{start[3]};
    EXPECT_LE(fed, 65u * 1024u) << int{start[3]};
    EXPECT_TRUE(sink.bytes.empty());
  }
  // A header just under the limit is parsed to the end, even one byte at a time.
  standin::GzipWriter writer;
  // A 60000-byte name keeps the header under 64 KiB. Cuts up to 60100 feed the whole header, and a
  // little more, one byte at a time.
  writer.name = std::string(60000, 'n');
  const std::string file = writer.write(kText);
  std::vector<std::size_t> everyByte;
  for (std::size_t i = 1; i < 60100; ++i) {
    everyByte.push_back(i);
  }
  std::string out;
  EXPECT_TRUE(gunzipInPieces(file, everyByte, out));
  EXPECT_EQ(out, kText);
}

TEST(GzipUnpack, RandomHeadersAndSplitsAlwaysGiveTheOriginal) {
  // A fixed seed makes the rounds repeatable. Each round turns extra, name, comment and the header
  // CRC on or off at random.
  std::mt19937 random(1952);
  for (int round = 0; round < 150; ++round) {
    const std::string data =
        randomText(random, std::uniform_int_distribution<int>(0, 20000)(random));
    standin::GzipWriter writer;
    if (random() & 1)
      writer.extra = "xy" + std::to_string(round);
    if (random() & 1)
      writer.name = "file" + std::to_string(round);
    if (random() & 1)
      writer.comment = "comment";
    writer.headerCrc = (random() & 1) != 0;
    const std::string file = writer.write(data);
    std::string out;
    ASSERT_TRUE(gunzipInPieces(file, randomCuts(random, file.size(), round % 12), out))
        << "round " << round;
    ASSERT_EQ(out, data) << "round " << round;
  }
}

TEST(GzipUnpack, MutatedFilesGiveTheOriginalOrFail) {
  std::mt19937 random(31);
  for (int round = 0; round < 400; ++round) {
    const std::string data = randomText(random, 4000);
    standin::GzipWriter writer;
    writer.name = "n";
    writer.headerCrc = true;
    const std::string file = mutate(random, writer.write(data));
    std::string out;
    const bool ok = gunzipInPieces(file, randomCuts(random, file.size(), 3), out);
    // Unlike the chunked case, a success must give exactly the original data, not just its length.
    if (ok) {
      ASSERT_EQ(out, data) << "round " << round;
    }
  }
}

TEST(GzipUnpack, RefusesMalformedAndIncompleteFiles) {
  const std::string good = standin::GzipWriter{}.write(kText);
  std::string badTrailer = good;
  // size - 8 is the first byte of the CRC-32, and the last byte of the file belongs to ISIZE.
  badTrailer[badTrailer.size() - 8] ^= 0x01;  // CRC-32
  std::string badSize = good;
  badSize[badSize.size() - 1] ^= 0x01;  // ISIZE
  std::string badData = good;
  badData[12] = '\xFF';
  badData[13] = '\xFF';
  struct Case {
    const char* name;
    std::string bytes;
  };
  // In "extra longer than the data", 0x7FFF bytes are declared but only 2 follow. In "name never
  // ended", no NUL arrives.
  const Case cases[] = {
      {"bad magic", "\x1F\x8C" + good.substr(2)},
      {"first byte", "\x1E" + good.substr(1)},
      {"compression method", good.substr(0, 2) + '\x07' + good.substr(3)},
      {"reserved flag bit 5", good.substr(0, 3) + '\x20' + good.substr(4)},
      {"reserved flag bit 7", good.substr(0, 3) + '\x80' + good.substr(4)},
      {"extra longer than the data",
       std::string("\x1F\x8B\x08\x04\0\0\0\0\0\x03\xFF\x7F", 12) + "ab"},
      {"name never ended", std::string("\x1F\x8B\x08\x08\0\0\0\0\0\x03", 10) + "endless"},
      {"deflate data error", badData},
      {"trailer CRC", badTrailer},
      {"trailer size", badSize},
      {"trailer cut", good.substr(0, good.size() - 3)},
      {"deflate data cut", good.substr(0, good.size() / 2)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_FALSE(gunzipInPieces(c.bytes, {}, out)) << c.name;
  }
}

TEST(GzipUnpack, ConsumeFailsAtOnceOnAMalformedStartAndStaysFailed) {
  StringSink sink;
  gzipUnpack unpacker(sink);
  // A bad first byte fails the first consume, and the decoder then refuses even a whole good file.
  EXPECT_FALSE(unpacker.consume("\x1E", 1));
  const std::string good = standin::GzipWriter{}.write(kText);
  EXPECT_FALSE(unpacker.consume(good.data(), good.size()));
  EXPECT_FALSE(unpacker.close());
}

TEST(GzipUnpack, DownstreamRefusalFailsTheStream) {
  // The sink limit of 100 is far below kText's decoded length, so the stream cannot be taken in
  // full.
  StringSink sink(100);
  gzipUnpack unpacker(sink);
  const std::string good = standin::GzipWriter{}.write(kText);
  EXPECT_FALSE(unpacker.consume(good.data(), good.size()));
  EXPECT_FALSE(unpacker.close());
}

TEST(GunzipBuffer, TrueOnlyForACompleteCheckedStream) {
  const std::string good = handWrittenGzip(kText);
  StringSink sink;
  EXPECT_TRUE(gunzipBuffer(good.data(), good.size(), sink));
  EXPECT_EQ(sink.bytes, kText);
  StringSink cutSink;
  // One byte short of the trailer, or no bytes at all, must both give false.
  EXPECT_FALSE(gunzipBuffer(good.data(), good.size() - 1, cutSink));
  StringSink emptySink;
  EXPECT_FALSE(gunzipBuffer(good.data(), 0, emptySink));
}

TEST(DeflateUnpack, ExpandsZlibAndRawDeflateInAnySplit) {
  std::mt19937 random(7);
  // Both wrappers go through the same decoder, each under 20 different random splittings.
  for (const std::string& coded : {standin::zlibCompress(kText), standin::rawDeflate(kText)}) {
    for (int round = 0; round < 20; ++round) {
      StringSink sink;
      deflateUnpack unpacker(sink);
      ASSERT_TRUE(feedSplit(unpacker, coded, randomCuts(random, coded.size(), round)));
      EXPECT_TRUE(unpacker.close());
      EXPECT_EQ(sink.bytes, kText);
    }
  }
}

TEST(DeflateUnpack, ACutOrDamagedStreamIsNotComplete) {
  const std::string zlib = standin::zlibCompress(kText);
  std::string badChecksum = zlib;
  badChecksum.back() ^= 0x01;
  // The stream is cut by two bytes of the Adler-32 checksum, or the checksum's last byte is
  // flipped. The failure may show in either consume or close.
  for (const std::string& coded : {zlib.substr(0, zlib.size() - 2), badChecksum}) {
    StringSink sink;
    deflateUnpack unpacker(sink);
    const bool consumed = unpacker.consume(coded.data(), coded.size());
    EXPECT_FALSE(consumed && unpacker.close());
  }
}

}  // namespace
