/*
 * Tests the front-coded text blob. Each string is followed by a NUL. When it shares a prefix with
 * the string just before, it is written as a byte holding that prefix length, capped at 31, and
 * then only the rest. Strings with no shared prefix are written in full. Strings a reader could
 * not recover are refused, and a refusal leaves the blob and field count unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/mapc/format/TextBlobWriter.h"

using namespace std::string_literals;

TEST(TextBlobWriter, WritesTheMainStreetBlob) {
  mapc::TextBlobWriter writer;
  for (const char* name : {"Main Street", "Main Road", "Elm"}) {
    ASSERT_TRUE(writer.append(name));
  }
  // "Main Road" shares "Main " (5 bytes) with "Main Street", so it becomes \x05 and then "Road";
  // "Elm" shares nothing and is written in full.
  EXPECT_EQ(writer.bytes(), "Main Street\0\x05Road\0Elm\0"s);
  EXPECT_EQ(writer.fieldCount(), 3u);
}

TEST(TextBlobWriter, CapsTheSharedPrefixAt31) {
  mapc::TextBlobWriter writer;
  const std::string stem(40, 'p');
  ASSERT_TRUE(writer.append(stem));
  ASSERT_TRUE(writer.append(stem + "q"));
  ASSERT_TRUE(writer.append(stem + "q"));
  // The second string shares all 40 stem bytes, but the count stops at 31 (\x1F), so 9 'p's and
  // the "q" are still written. The third string repeats the second exactly and is written the same
  // way.
  EXPECT_EQ(writer.bytes(), stem + '\0' + '\x1F' + std::string(9, 'p') + "q" + '\0' + '\x1F' +
                                std::string(9, 'p') + "q" + '\0');
}

TEST(TextBlobWriter, WritesEmptyAndUnrelatedStringsInFull) {
  mapc::TextBlobWriter writer;
  for (const char* name : {"", "abc", "", "abd", "xyz", "x"}) {
    ASSERT_TRUE(writer.append(name)) << name;
  }
  // Only the string just before counts: "abd" follows "" and is written in full, while "x" after
  // "xyz" shares one byte and becomes \x01 with an empty remainder.
  EXPECT_EQ(writer.bytes(), "\0abc\0\0abd\0xyz\0\x01\0"s);
}

TEST(TextBlobWriter, RefusesStringsAReaderCouldNotGetBack) {
  mapc::TextBlobWriter writer;
  ASSERT_TRUE(writer.append("abc"));
  const std::string before = writer.bytes();
  // Refusals are compared with the blob holding only "abc", so a refused string must not change
  // the previous string used for the next prefix.
  const std::vector<std::string> refused = {
      std::string(1024, 'a'),  // longer than a decoded string may be
      "ab\0c"s,                // a NUL would end it early
      "\x05x",                 // a full string read as a prefix count
      "\x1F",
  };
  for (const std::string& text : refused) {
    EXPECT_FALSE(writer.append(text)) << text.size();
    EXPECT_EQ(writer.bytes(), before);
    EXPECT_EQ(writer.fieldCount(), 1u);
  }
  // A low first byte is fine when the string is front-coded.
  ASSERT_TRUE(writer.append(std::string(1023, 'a')));
  mapc::TextBlobWriter coded;
  ASSERT_TRUE(coded.append("\x7F"));
  EXPECT_TRUE(coded.append("\x7F\x01"));
  // The second string's remainder begins with \x01, and that byte is safe because the prefix count
  // comes before it.
  EXPECT_EQ(coded.bytes(), "\x7F\0\x01\x01\0"s);
  // clear empties the bytes and resets the count.
  coded.clear();
  EXPECT_EQ(coded.bytes(), "");
  EXPECT_EQ(coded.fieldCount(), 0u);
}
