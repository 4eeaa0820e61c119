/*
 * Checks the string helpers: splitting on delimiters, which trims and drops empty pieces;
 * splitting lines, which keeps them; percent encoding and decoding; and locating a field in '#'-
 * or '/'-separated text. The cases include embedded NUL bytes and bytes that are not valid UTF-8,
 * which every helper passes through as plain bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/vxcc/base/text/TextUtils.h"

using namespace std::string_literals;
using Pieces = std::vector<std::string>;

TEST(SplitString, TrimsAndDropsEmptyPieces) {
  struct Case {
    std::string text;
    std::string delimiters;
    Pieces expected;
  };
  // Whitespace, including "\r\n", is trimmed from each piece, and every character in the delimiter
  // set separates pieces. An empty delimiter set leaves the whole text as one trimmed piece.
  const std::vector<Case> cases = {
      {" a , ,b ,\r\n", ",", {"a", "b"}},
      {"  lone  ", ",", {"lone"}},
      {" \t\r\n ", ",", {}},
      {"", ",", {}},
      {",a,", ",", {"a"}},
      {"a;b,c", ",;", {"a", "b", "c"}},
      {" whole, text ", "", {"whole, text"}},
      {"x\0y,z"s, ",", {"x\0y"s, "z"}},
      {"\xC3\xA9t\xC3\xA9,\xFF", ",", {"\xC3\xA9t\xC3\xA9", "\xFF"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitStringToVector(c.text, c.delimiters), c.expected) << c.text;
  }
}

TEST(SplitString, AppendsWithoutClearing) {
  // The new pieces follow the existing "kept" element.
  Pieces pieces = {"kept"};
  splitString(pieces, "a,b", ",");
  EXPECT_EQ(pieces, (Pieces{"kept", "a", "b"}));
}

TEST(SplitLines, KeepsEmptyPiecesAndAddsNoneAfterFinalDelimiter) {
  struct Case {
    std::string text;
    Pieces expected;
  };
  // Unlike splitString, splitLines clears the vector first, so "stale" is gone. It keeps empty
  // lines, adds none after a final delimiter, and does not trim, so " a \r\n" keeps " a \r".
  const std::vector<Case> cases = {
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\nb", {"a", "b"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"", {}},
      {" a \r\n", {" a \r"}},
      {"x\0y\nz"s, {"x\0y"s, "z"}},
  };
  for (const Case& c : cases) {
    Pieces lines = {"stale"};
    splitLines(lines, c.text, '\n');
    EXPECT_EQ(lines, c.expected) << c.text;
  }
}

TEST(UrlEncode, EscapesAllButLettersDigitsAndKeptBytes) {
  struct Case {
    std::string text;
    std::string kept;
    std::string expected;
  };
  // Letters and digits always pass, and so do the listed bytes. Every other byte becomes %XX in
  // uppercase hex, even "-_.~" when they are not listed. Output is appended after "prefix:".
  const std::vector<Case> cases = {
      {"a b/c~", "-_.~", "a%20b%2Fc~"},
      {"a b/c~", "-_.~/", "a%20b/c~"},
      {"\xC3\xA9", "-_.~", "%C3%A9"},
      {"AZaz09", "", "AZaz09"},
      {"\"%<>{}|\\^`'!", "", "%22%25%3C%3E%7B%7D%7C%5C%5E%60%27%21"},
      {"\x7F\x01\0"s, "-_.~", "%7F%01%00"},
      {"-_.~", "", "%2D%5F%2E%7E"},
      {"", "-_.~", ""},
  };
  for (const Case& c : cases) {
    std::string out = "prefix:";
    urlEncode(c.text, out, c.kept);
    EXPECT_EQ(out, "prefix:" + c.expected) << c.text;
  }
}

TEST(UrlDecode, DecodesEscapesAndStopsAtABadOne) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Decoding stops at the first malformed or truncated escape and drops the rest, so "a%4gb" gives
  // "a". '+' stays literal, lowercase hex is accepted, and raw bytes are copied.
  const std::vector<Case> cases = {
      {"a%2fb%2", "a/b"},
      {"%zz1", ""},
      {"a+b", "a+b"},
      {"%41%4a%4A", "AJJ"},
      {"end%", "end"},
      {"end%4", "end"},
      {"a%4gb", "a"},
      {"%00x"s, "\0x"s},
      {"%C3%A9\xFF", "\xC3\xA9\xFF"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out = "prefix:";
    urlDecode(c.text, out);
    EXPECT_EQ(out, "prefix:" + c.expected) << c.text;
  }
}

TEST(UrlCoding, DecodeInvertsEncodeForEveryByte) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) {
    all.push_back(static_cast<char>(byte));
  }
  std::string encoded;
  // Keeping '/' lets it pass unescaped, and it decodes to itself, so the round trip still restores
  // all 256 bytes.
  urlEncode(all, encoded, "-_.~/");
  std::string decoded;
  urlDecode(encoded, decoded);
  EXPECT_EQ(decoded, all);
}

TEST(FindNameField, LocatesFieldsSeparatedByHashOrSlash) {
  struct Case {
    std::string text;
    int field;
    std::size_t offset;
    std::size_t length;
    bool found;
  };
  // Fields are counted from 0. An out-of-range index returns false but still reports a field: -1
  // gives the first and 7 gives the last ("Rome", offset 5, length 4). Empty fields have length 0,
  // so field 2 of "#x#" starts at 3.
  const std::vector<Case> cases = {
      {"Roma#Rome", 1, 5, 4, true},   {"Roma", 1, 0, 4, false},      {"Roma#Rome", 0, 0, 4, true},
      {"Roma#Rome", -1, 0, 4, false}, {"Roma#Rome", 7, 5, 4, false}, {"a/b#c", 2, 4, 1, true},
      {"#x#", 0, 0, 0, true},         {"#x#", 2, 3, 0, true},        {"", 0, 0, 0, true},
      {"", 3, 0, 0, false},           {"a\0b#c"s, 1, 4, 1, true},
  };
  for (const Case& c : cases) {
    std::size_t offset = 99;
    std::size_t length = 99;
    EXPECT_EQ(findNameField(c.text, c.field, offset, length), c.found) << c.text << " " << c.field;
    EXPECT_EQ(offset, c.offset) << c.text << " " << c.field;
    EXPECT_EQ(length, c.length) << c.text << " " << c.field;
  }
}
