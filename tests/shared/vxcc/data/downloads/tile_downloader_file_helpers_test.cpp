/*
 * Checks two helpers on fixed inputs: readWholeFile may replace its output only after reading a
 * whole non-empty file, and firstLetterLower returns the first ASCII letter, lowered, or 0 when
 * there is none.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/base/text/FirstLetterLower.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

TEST(ReadWholeFile, ReplacesTheBytesOnlyWhenTheWholeFileWasRead) {
  ScratchFolder scratch;
  // The embedded NUL and the explicit length of 13 check that reading keeps the bytes after a
  // zero.
  const std::string bytes("shader\0source", 13);
  writeWholeFile(scratch / "full", bytes);
  writeWholeFile(scratch / "empty", "");

  std::vector<uint8_t> out = {9, 9};
  ASSERT_TRUE(readWholeFile(scratch / "full", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), bytes);

  const std::vector<uint8_t> kept = {1, 2, 3};
  // An empty file, a missing path and a folder must each fail and leave the earlier {1, 2, 3}
  // untouched.
  for (const std::string& refused : {scratch / "empty", scratch / "missing", scratch.path()}) {
    out = kept;
    EXPECT_FALSE(readWholeFile(refused, out)) << refused;
    EXPECT_EQ(out, kept) << refused;
  }
}

TEST(FirstLetterLower, AnswersTheFirstAsciiLetterLowered) {
  const struct {
    const char* text;
    int8_t expected;
  } cases[] = {
      {"", 0},
      {"123 -", 0},
      {"abc", 'a'},
      {"Zoo", 'z'},
      {"42nd", 'n'},
      {"  Main", 'm'},
      {"\xc3\x89t\xc3\xa9", 't'},
  };
  // The last case begins and ends with bytes above 0x7F, which are skipped, so 't' is the first
  // ASCII letter.
  for (const auto& c : cases) {
    EXPECT_EQ(firstLetterLower(c.text), c.expected) << c.text;
  }
}

}  // namespace
