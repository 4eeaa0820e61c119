/*
 * Tests the streaming decoder for HTTP chunked transfer coding. chunkedUnpack takes bytes through
 * consume and passes chunk data on to a sink; close reports whether the body ended with the last
 * chunk. unchunk feeds a framed string split at given offsets and collects what the sink kept. The
 * cases cover size-line forms, trailers, framing errors, line-length limits, data passing on as it
 * arrives, early ends, and random and mutated framings from ChunkedWriter.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "shared/vxcc/base/codecs/ChunkedUnpack.h"
#include "tests/shared/vxcc/base/codecs/codec_test_support.h"
#include "tools/standin/ChunkedWriter.h"

namespace {

struct Outcome {
  bool consumed;
  bool closed;
  std::string body;
};

// close runs even after a failed feed, so closed is false for any stream that failed. refuseAfter
// is handed to the sink: in the refusal test, a limit of 4 keeps "abc" and refuses "def".
Outcome unchunk(const std::string& framed, const std::vector<std::size_t>& cuts = {},
                std::size_t refuseAfter = std::string::npos) {
  StringSink sink(refuseAfter);
  chunkedUnpack unpacker(sink);
  const bool consumed = feedSplit(unpacker, framed, cuts);
  const bool closed = unpacker.close();
  return {consumed, closed, sink.bytes};
}

TEST(ChunkedUnpack, HelloSplitAtEveryOffsetGivesHelloOnce) {
  const std::string framed = "5\r\nhello\r\n0\r\n\r\n";
  // cut also takes the values 0 and the full length, so every boundary inside the framing is
  // crossed by a split once.
  for (std::size_t cut = 0; cut <= framed.size(); ++cut) {
    const Outcome outcome = unchunk(framed, {cut});
    EXPECT_TRUE(outcome.consumed) << cut;
    EXPECT_TRUE(outcome.closed) << cut;
    EXPECT_EQ(outcome.body, "hello") << cut;
  }
}

TEST(ChunkedUnpack, ReadsSizeLinesTheWayServersWriteThem) {
  const std::string data26(26, 'z');
  struct Case {
    const char* sizeLine;
    std::size_t size;
  };
  // Every form gives 26. An extension after ';', a 0x prefix, either hex case, spaces round the
  // digits and leading zeros are all accepted.
  const Case cases[] = {{"1a;name=value", 26}, {"0x1A", 26}, {"1A", 26},
                        {"  1a", 26},          {"1a  ", 26}, {"001a;x", 26}};
  for (const Case& c : cases) {
    const Outcome outcome = unchunk(std::string(c.sizeLine) + "\r\n" + data26 + "\r\n0\r\n\r\n");
    EXPECT_TRUE(outcome.consumed && outcome.closed) << c.sizeLine;
    EXPECT_EQ(outcome.body.size(), c.size) << c.sizeLine;
  }
}

TEST(ChunkedUnpack, TrailerLinesDoNotReachTheBody) {
  const Outcome outcome = unchunk("3\r\nabc\r\n0\r\nX-Sum: 12\r\nX-Other: y\r\n\r\n");
  EXPECT_TRUE(outcome.consumed && outcome.closed);
  EXPECT_EQ(outcome.body, "abc");
}

TEST(ChunkedUnpack, TheLastChunkWithoutItsFinalLineBreakStillEndsTheBody) {
  const Outcome outcome = unchunk("3\r\nabc\r\n0\r\n");
  EXPECT_TRUE(outcome.consumed && outcome.closed);
  EXPECT_EQ(outcome.body, "abc");
}

TEST(ChunkedUnpack, FramingErrorsFailAtOnce) {
  const char* const cases[] = {
      "-1\r\nabc\r\n0\r\n\r\n",        // sign
      "+3\r\nabc\r\n0\r\n\r\n",        // sign
      "80000000\r\nabc\r\n",           // above INT32_MAX
      "ffffffffffffffff1\r\nabc\r\n",  // overflow
      "zz\r\nabc\r\n0\r\n\r\n",        // no hex digit
      "\r\nabc\r\n",                   // empty size line
      ";ext\r\nabc\r\n",               // only an extension
      "3\r\nabcXY0\r\n\r\n",           // data not followed by CR LF
      "3\r\nabc\n0\r\n\r\n",           // only LF after the data
      "3\r\nabc\rX0\r\n\r\n",          // CR and then not LF after the data
  };
  for (const char* framed : cases) {
    const Outcome outcome = unchunk(framed);
    // The failure must show in consume itself, and the close that follows must report false too.
    EXPECT_FALSE(outcome.consumed) << framed;
    EXPECT_FALSE(outcome.closed) << framed;
  }
}

TEST(ChunkedUnpack, SizeAndTrailerLinesThatNeverEndFailAfter4KiB) {
  // Neither line ever gets a line break, and 1 KiB goes in per piece. The trailer case already
  // holds 11 bytes of its line, so three pieces give 3083 bytes and a fourth 4107. That is why 3
  // or 4 accepted pieces are allowed.
  for (const std::string start : {"", "3\r\nabc\r\n0\r\nX-Trailer: "}) {
    StringSink sink;
    chunkedUnpack unpacker(sink);
    ASSERT_TRUE(unpacker.consume(start.data(), start.size()));
    const std::string digits(1024, '0');
    int pieces = 0;
    while (pieces < 100 && unpacker.consume(digits.data(), digits.size())) {
      ++pieces;
    }
    EXPECT_GE(pieces, 3) << start;
    EXPECT_LE(pieces, 4) << start;
    EXPECT_FALSE(unpacker.close()) << start;
  }
  // A line of exactly 4 KiB is still one, its line break split across two calls.
  const std::string longest = "1" + std::string(4095, ' ') + "\r";
  StringSink sink;
  chunkedUnpack unpacker(sink);
  EXPECT_TRUE(unpacker.consume(longest.data(), longest.size()));
  EXPECT_TRUE(unpacker.consume("\nz\r\n0\r\n\r\n", 9));
  EXPECT_TRUE(unpacker.close());
  EXPECT_EQ(sink.bytes, "z");
}

TEST(ChunkedUnpack, ChunkDataPassesOnAsItArrives) {
  StringSink sink;
  chunkedUnpack unpacker(sink);
  // A chunk of 2 GiB - 1 declared: its bytes go on at once, nothing is held for it.
  ASSERT_TRUE(unpacker.consume("7fffffff\r\nabc", 13));
  EXPECT_EQ(sink.bytes, "abc");
  ASSERT_TRUE(unpacker.consume("def", 3));
  EXPECT_EQ(sink.bytes, "abcdef");
  EXPECT_FALSE(unpacker.close());
}

TEST(ChunkedUnpack, EndingBeforeTheLastChunkIsNotComplete) {
  // Each input stops before the final zero-size chunk line is complete: after a full chunk, inside
  // data, at a bare 0, or with nothing at all. consume succeeds and close does not.
  for (const char* framed : {"5\r\nhello\r\n", "5\r\nhel", "5\r\nhello\r\n0", ""}) {
    const Outcome outcome = unchunk(framed);
    EXPECT_TRUE(outcome.consumed) << framed;
    EXPECT_FALSE(outcome.closed) << framed;
  }
}

TEST(ChunkedUnpack, ADownstreamRefusalMidBodyFailsAtOnce) {
  const Outcome outcome = unchunk("3\r\nabc\r\n3\r\ndef\r\n0\r\n\r\n", {}, 4);
  EXPECT_FALSE(outcome.consumed);
  EXPECT_EQ(outcome.body, "abc");
}

TEST(ChunkedUnpack, RandomFramingAndSplitsAlwaysGiveTheOriginal) {
  // A fixed seed makes the rounds repeatable. Each round varies the chunk sizes, the hex case, an
  // extension and trailers, and splits the framed text at random cuts.
  std::mt19937 random(2616);
  for (int round = 0; round < 200; ++round) {
    const std::string data =
        randomText(random, std::uniform_int_distribution<int>(0, 30000)(random));
    standin::ChunkedWriter writer;
    writer.chunkSizes = {std::uniform_int_distribution<std::size_t>(1, 5000)(random),
                         std::uniform_int_distribution<std::size_t>(1, 300)(random)};
    writer.upperCaseHex = (random() & 1) != 0;
    if (random() & 1)
      writer.extension = ";v=" + std::to_string(round);
    if (random() & 1)
      writer.trailers = {"X-A: 1", "X-B: two"};
    const std::string framed = writer.write(data);
    const Outcome outcome = unchunk(framed, randomCuts(random, framed.size(), round % 20));
    ASSERT_TRUE(outcome.consumed && outcome.closed) << "round " << round;
    ASSERT_EQ(outcome.body, data) << "round " << round;
  }
}

TEST(ChunkedUnpack, MutatedFramingGivesTheOriginalOrFails) {
  std::mt19937 random(9);
  for (int round = 0; round < 400; ++round) {
    // Each round damages a new framing. The decoder must either fail or give a body exactly as
    // long as the original.
    const std::string data = randomText(random, 3000);
    standin::ChunkedWriter writer;
    writer.chunkSizes = {700, 90};
    const std::string framed = mutate(random, writer.write(data));
    const Outcome outcome = unchunk(framed, randomCuts(random, framed.size(), 4));
    if (outcome.consumed && outcome.closed) {
      // A flip inside chunk data passes through: the framing cannot see it.
      ASSERT_EQ(outcome.body.size(), data.size()) << "round " << round;
    }
  }
}

}  // namespace
