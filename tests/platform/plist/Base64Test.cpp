/*
 * Tests encodeBase64 and decodeBase64 on vectors that must survive a round trip, checks that white
 * space is skipped while decoding, and checks that malformed text is refused.
 */
#include <gtest/gtest.h>

#include "platform/plist/Base64.h"

namespace platform {
namespace {

PlistData bytesOf(std::string_view text) {
  return PlistData(text.begin(), text.end());
}

TEST(Base64, KnownVectorsEncodeAndDecode) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(encodeBase64(bytesOf(plain)), encoded);
    EXPECT_EQ(decodeBase64(encoded), bytesOf(plain)) << encoded;
  }
}

TEST(Base64, DecodingSkipsXmlWhiteSpace) {
  // Newlines, tabs, carriage returns and spaces may appear between and around groups.
  EXPECT_EQ(decodeBase64("\n\tZm9v\n\tYmE=\r\n "), bytesOf("fooba"));
}

TEST(Base64, MalformedTextIsRefused) {
  // Refused: lengths that are not whole groups, wrong or misplaced padding, data after padding,
  // and characters outside the alphabet, including a high byte.
  for (const char* text : {"Z", "Zm9", "Zg", "Zg=", "Zg===", "=Zg=", "Z===", "Zg==Zg==", "Zm9v!",
                           "Zm-v", "Zm9v\x80"}) {
    EXPECT_FALSE(decodeBase64(text)) << text;
  }
}

}  // namespace
}  // namespace platform
