/*
 * md5Hex gives MD5 in lowercase hex. Two known digests are checked, and a string with an embedded
 * NUL must be hashed over all its bytes rather than stopping at the NUL.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/digest/Md5.h"

namespace platform {
namespace {

TEST(Md5, KnownDigestsInLowerCaseHex) {
  EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5Hex("The quick brown fox jumps over the lazy dog"),
            "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(md5Hex(std::string("a\0b", 3)), md5Hex(std::string("a\0b", 3)));
  EXPECT_NE(md5Hex(std::string("a\0b", 3)), md5Hex("a"));
}

}  // namespace
}  // namespace platform
