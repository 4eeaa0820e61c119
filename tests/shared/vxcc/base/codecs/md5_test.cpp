/*
 * Checks md5Hex against the RFC 1321 test vectors and against libcrypto's one-call MD5. The
 * comparison covers every length from 0 to 200 bytes and text containing NULs and high bytes.
 */
#include <gtest/gtest.h>
#include <openssl/md5.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/Md5.h"

using namespace std::string_literals;

namespace {

// The reference digest through libcrypto's older one-call MD5, apart from md5Hex's EVP path.
std::string referenceMd5Hex(const std::string& text) {
  unsigned char digest[MD5_DIGEST_LENGTH];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // The one-call MD5 is marked deprecated, so its warning is silenced around this call only.
  MD5(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
#pragma GCC diagnostic pop
  std::string hex;
  char pair[3];
  for (const unsigned char byte : digest) {
    // Each byte becomes two lowercase hex digits; the third char of pair holds snprintf's
    // terminator.
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

}  // namespace

TEST(Md5Hex, MatchesTheRfc1321TestSuite) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : cases) {
    EXPECT_EQ(md5Hex(text), digest) << text;
  }
}

TEST(Md5Hex, MatchesLibcryptoForEveryLengthAcrossBlockBoundaries) {
  std::string text;
  // Lengths 0 to 200 cross the 64-byte block boundary three times, and also pass the point after
  // 55 bytes where padding needs an extra block.
  for (int length = 0; length <= 200; ++length) {
    EXPECT_EQ(md5Hex(text), referenceMd5Hex(text)) << "length " << length;
    // The byte is appended after the check, so the first check hashes the empty string.
    text.push_back(static_cast<char>((length * 37 + 11) & 0xFF));
  }
}

TEST(Md5Hex, DigestsEmbeddedNulsAndHighBytes) {
  const std::string text = "\0\xFF\x80 abc\0"s;
  EXPECT_EQ(md5Hex(text), referenceMd5Hex(text));
}
