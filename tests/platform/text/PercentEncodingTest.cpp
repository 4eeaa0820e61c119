/*
 * Checks the percent-encoding helpers. Value encoding keeps only unreserved bytes, and query
 * strings join encoded pairs in key order. Whole-address encoding leaves URL delimiters alone, and
 * decoding turns only complete two-hex-digit escapes back into bytes.
 */
#include <gtest/gtest.h>

#include "platform/text/PercentEncoding.h"

namespace platform {
namespace {

TEST(PercentEncoding, ValuesKeepOnlyUnreservedBytes) {
  EXPECT_EQ(percentEncode("aZ09-._~"), "aZ09-._~");
  // Reserved characters, the percent sign itself and every non-ASCII byte are escaped with
  // uppercase hex digits.
  EXPECT_EQ(percentEncode("a b&=+%/\xc3\xbc"), "a%20b%26%3D%2B%25%2F%C3%BC");
  EXPECT_EQ(percentEncode(std::string_view("\0\xff", 2)), "%00%FF");
}

TEST(PercentEncoding, QueryStringsFollowTheMapOrder) {
  EXPECT_EQ(queryString({}), "");
  // The pairs come out sorted by key, so q precedes x whatever order they were listed in.
  EXPECT_EQ(queryString({{"x", "&="}, {"q", "a b"}}), "q=a%20b&x=%26%3D");
  EXPECT_EQ(queryString({{"k y", "&=+%"}}), "k%20y=%26%3D%2B%25");
}

TEST(PercentEncoding, WholeAddressesKeepTheirStructure) {
  const std::string structure = "http://h:8/p?q=1&r=(2)*3+4,5;6#f[7]@!$'~";
  EXPECT_EQ(percentEncodeUrl(structure), structure);
  EXPECT_EQ(percentEncodeUrl("/a b/100%/\xc3\xbc\n\""), "/a%20b/100%25/%C3%BC%0A%22");
}

TEST(PercentEncoding, DecodingTurnsEveryEscapeIntoItsByteAndLeavesTheRest) {
  EXPECT_EQ(percentDecode("b%20c.tsm"), "b c.tsm");
  EXPECT_EQ(percentDecode("%2e%2E%2F%00"), std::string("../\0", 4));
  // Broken escapes and '+' are left exactly as written.
  EXPECT_EQ(percentDecode("100%, %4, %zz, a+b, %"), "100%, %4, %zz, a+b, %");
  EXPECT_EQ(percentDecode(percentEncode("\xc3\xbc/&")), "\xc3\xbc/&");
}

}  // namespace
}  // namespace platform
