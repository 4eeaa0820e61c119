/*
 * Tests the FCD service's two text parsers: the multipart body parser, given the boundary without
 * its leading dashes, and the pipe-separated position line parser. Each fills its output vector on
 * success. On failure it returns false and leaves the vector empty, which the tests check by
 * filling it beforehand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/fcd_service/FcdPositionsText.h"
#include "tools/fcd_service/FcdUploadService.h"

namespace {

using standin::FcdReceivedPart;
using standin::FcdReceivedPosition;
using standin::parseFcdMultipart;
using standin::parseFcdPositions;

// Opens one part with "--B" and its head lines; the data is not followed by a line end, so the
// next delimiter follows the data directly.
std::string partText(const std::string& name, const std::string& data) {
  return "--B\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + name +
         ".txt\"\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: binary\r\n\r\n" + data;
}

// Data that looks like framing but is not the delimiter stays data.
const std::string kTwoParts =
    partText("first", "a\r\n-B\r\n-- B--") + partText("second", "") + "--B--";

TEST(FcdMultipart, ReadsPartsWhoseDelimiterFollowsTheDataDirectly) {
  std::vector<FcdReceivedPart> parts;
  ASSERT_TRUE(parseFcdMultipart(kTwoParts, "B", parts));
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "first");
  EXPECT_EQ(parts[0].fileName, "first.txt");
  EXPECT_EQ(parts[0].contentType, "text/plain");
  EXPECT_EQ(parts[0].data, "a\r\n-B\r\n-- B--");
  EXPECT_EQ(parts[1].name, "second");
  EXPECT_EQ(parts[1].data, "");

  // A body that is only the closing delimiter is valid and yields no parts.
  ASSERT_TRUE(parseFcdMultipart("--B--", "B", parts));
  EXPECT_TRUE(parts.empty());
}

TEST(FcdMultipart, RefusesMalformedAndCutShortBodies) {
  const std::string part = partText("n", "data");
  const std::vector<std::pair<const char*, std::string>> bodies = {
      {"empty", ""},
      {"preamble", "x" + part + "--B--"},
      {"no closing delimiter", part},
      {"bytes after the closing delimiter", part + "--B--\r\n"},
      {"delimiter followed by other bytes", part + "--B-"},
      {"head without its empty line", "--B\r\nContent-Disposition: form-data; name=\"n\"\r\n"},
      {"head without a name",
       "--B\r\nContent-Disposition: form-data; filename=\"f\"\r\n\r\nx--B--"},
      {"head without a disposition", "--B\r\nContent-Type: text/plain\r\n\r\nx--B--"},
      {"head line without a colon",
       "--B\r\nContent-Disposition: form-data; name=\"n\"\r\nbroken\r\n\r\nx--B--"},
      {"unbalanced quote", "--B\r\nContent-Disposition: form-data; name=\"n\r\n\r\nx--B--"},
      {"NUL bytes instead of a head", std::string("--B\r\n\0\0\0\r\n\r\nx--B--", 15)},
  };
  for (const auto& [what, body] : bodies) {
    // Pre-filled with one element so the empty check proves a failing parse clears earlier
    // contents.
    std::vector<FcdReceivedPart> parts(1);
    EXPECT_FALSE(parseFcdMultipart(body, "B", parts)) << what;
    EXPECT_TRUE(parts.empty()) << what;
  }
  std::vector<FcdReceivedPart> parts;
  // An empty boundary or one not used in the body is refused.
  EXPECT_FALSE(parseFcdMultipart(kTwoParts, "", parts));
  EXPECT_FALSE(parseFcdMultipart(kTwoParts, "C", parts));
  // Every proper prefix of a valid body fails, including cuts inside the closing delimiter.
  for (std::size_t length = 0; length < kTwoParts.size(); ++length) {
    EXPECT_FALSE(parseFcdMultipart(kTwoParts.substr(0, length), "B", parts)) << "cut at " << length;
  }
}

TEST(FcdPositionsText, ReadsTheEngineLinesAndRefusesAnyOther) {
  std::vector<FcdReceivedPosition> positions;
  ASSERT_TRUE(
      parseFcdPositions("1.500000|-2.250000|-7|0.125|4|-3.50|2|0.00\n"
                        "0.000000|0.000000|0|1.000|0|0.00|0|9.75\n",
                        positions));
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_DOUBLE_EQ(positions[0].latitude, 1.5);
  EXPECT_DOUBLE_EQ(positions[0].longitude, -2.25);
  EXPECT_EQ(positions[0].course, -7);
  EXPECT_DOUBLE_EQ(positions[0].time, 0.125);
  EXPECT_EQ(positions[0].horizontalAccuracy, 4);
  EXPECT_DOUBLE_EQ(positions[0].altitude, -3.5);
  EXPECT_EQ(positions[0].verticalAccuracy, 2);
  EXPECT_DOUBLE_EQ(positions[1].speed, 9.75);
  // Empty text is valid and yields no positions.
  EXPECT_TRUE(parseFcdPositions("", positions));
  EXPECT_TRUE(positions.empty());

  for (const char* text : {
           "1|2|3|4|5|6|7|8",             // no line end
           "1|2|3|4|5|6|7\n",             // seven columns
           "1|2|3|4|5|6|7|8|9\n",         // nine
           "1|2|3.5|4|5|6|7|8\n",         // a whole-number column with a fraction
           "1|2||4|5|6|7|8\n",            // an empty column
           "1|2|3|4|5|6|7|8 \n",          // trailing space
           "x|2|3|4|5|6|7|8\n",           // not a number
           "1|2|3|4|5|6|7|8\n\n",         // an empty line
           "1|2|3|4|99999999999|6|7|8\n"  // out of range
       }) {
    // Each refused text starts from a one-element vector, so the empty check proves it was
    // cleared.
    positions.assign(1, {});
    EXPECT_FALSE(parseFcdPositions(text, positions)) << text;
    EXPECT_TRUE(positions.empty()) << text;
  }
}

}  // namespace
