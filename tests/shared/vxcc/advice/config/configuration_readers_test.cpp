/*
 * Tests the text readers of the advice configuration one at a time: key and value lines,
 * comma-separated rows with quotes, token splitting, and plural-form lines. It also checks the
 * size cap and missing-file handling that every file reader shares. The helpers read from memory
 * and return all that a reader kept, so each case compares a whole result.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/advice/config/ConfigurationText.h"
#include "shared/vxcc/advice/config/CsvReader.h"
#include "shared/vxcc/advice/config/KeyValueFile.h"
#include "shared/vxcc/advice/config/PluralRule.h"
#include "shared/vxcc/advice/config/SplitTokens.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

using Entries = KeyValueFile::Entries;
using Rows = std::vector<CsvReader::Row>;

Entries keyValuesOf(std::string_view text) {
  // With an empty path, readText parses the given text instead of a file.
  KeyValueFile reader("");
  reader.readText(text);
  return reader.entries();
}

Rows rowsOf(std::string text) {
  CsvReader reader(std::move(text), CsvReader::kText);
  // The quote is '"', fields are split by ',', and rows by '\n'.
  reader.parse('"', ',', '\n');
  return reader.rows();
}

TEST(AdviceKeyValueFile, LinesGiveTheirKeysAndValues) {
  const std::string longKey(100000, 'k');
  const std::string longValue(100000, 'v');
  // The cases show the rules. A ';' or '#' ends a value but the space before it is kept ("120 ").
  // Indented lines and lines starting with '#' or '=' are dropped. A repeated key keeps its last
  // value. Without '=', a space separates the key from the value. CRLF counts as a line end, and
  // embedded NUL or invalid UTF-8 bytes are kept as they are.
  const std::vector<std::pair<std::string, Entries>> cases{
      {"speed = 120 ; comment\n", {{"speed", "120 "}}},
      {"speed 120", {{"speed", "120"}}},
      {" speed = 1\n\tspeed = 2\n#speed = 3\n=speed 4\n\n", {}},
      {"a = 1\na = 2\n", {{"a", "2"}}},
      {"a = one # note\nb == two\tthree\nc\n", {{"a", "one "}, {"b", "two"}, {"c", ""}}},
      {"a = 1\r\nb\r\n\r\nc = 3", {{"a", "1"}, {"b", ""}, {"c", "3"}}},
      {"", {}},
      {std::string("a\0b = c\0d\ne = f\n", 16),
       {{std::string("a\0b", 3), std::string("c\0d", 3)}, {"e", "f"}}},
      {"\xff\xfe = \xc3\x28\n", {{"\xff\xfe", "\xc3\x28"}}},
      // A line of 100,000 characters: its key and value cut at 399, its rest passed over.
      {longKey + " = " + longValue + longKey + "\nnext = 1\n",
       {{std::string(399, 'k'), std::string(399, 'v')}, {"next", "1"}}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(keyValuesOf(text), expected) << text.substr(0, 40);
  }
}

TEST(AdviceCsvReader, RowsAndQuotedFields) {
  // A blank line between rows adds no row, but a newline at the very end adds one empty row, as in
  // "a\r\nb\n\nc\n".
  const std::vector<std::pair<std::string, Rows>> cases{
      {"a,b,c\nd", {{"a", "b", "c"}, {"d"}}},
      {"a\r\nb\n\nc\n", {{"a"}, {"b"}, {"c"}, {""}}},
      {"\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}, {""}}},
      {"\"two\nlines\",z", {{"two\nlines", "z"}}},
      // A quote never closed runs to the end of the text.
      {"\"abc,d\ne", {{"abc,d\ne"}}},
      // A doubled quote at the very end.
      {"a,\"\"", {{"a", ""}}},
      {"\"ab\"\"", {{"ab\""}}},
      {"\"", {{""}}},
      {std::string("\xff\0,\xc3", 4), {{std::string("\xff\0", 2), "\xc3"}}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(rowsOf(text), expected) << text;
  }
  // 9999 commas make one row of 10000 empty fields.
  const Rows wide = rowsOf(std::string(9999, ','));
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0].size(), 10000u);
  // Empty text gives no rows, and parse answers false.
  EXPECT_FALSE(CsvReader("", CsvReader::kText).parse('"', ',', '\n'));
}

TEST(AdviceSplitTokens, CutsTrimsAndDropsAsAsked) {
  EXPECT_EQ(splitTokens(" 1 | 2||3 ", " |", kDropEmptyTokens | kTrimTokens),
            (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(splitTokens("a, ,b,", ",", 0), (std::vector<std::string>{"a", " ", "b"}));
  EXPECT_EQ(splitTokens("a, ,b,", ",", kTrimTokens), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(splitTokens("", ",", 0).empty());
}

TEST(AdvicePluralRules, ItemsOfEachLine) {
  struct Case {
    std::string text;
    bool result;
    PluralRules rules;
  };
  // kOpenEnd stands for the '*' in "2_*", and kSingleValue is used when an item names one count
  // only.
  const float open = PluralRule::kOpenEnd;
  const float single = PluralRule::kSingleValue;
  const std::vector<Case> cases{
      {"unit_km: 1->kilometre | 2_*->kilometres # forms\n",
       true,
       {{"unit_km", {{1, single, "kilometre"}, {2, open, "kilometres"}}}}},
      // A text holding '-' drops its item only.
      {"hour : 1 -> hour | 2_*->half-hours | 0_1->hours\r\n\r\n",
       true,
       {{"hour", {{1, single, "hour"}, {0, 1, "hours"}}}}},
      // Items without "->", of three count pieces, and counts that are no finite float.
      {"k: 1 a | 1_2_3->x | nan->y | 1e40->z | 2_inf->v | ->u | 4->w",
       true,
       {{"k", {{4, single, "w"}}}}},
      {"k: 1 a", false, {}},
      {"a:b:c", false, {}},
      // A broken line ends the reading; what was read stays.
      {"x: 1->a\na:b:c\ny: 1->b", false, {{"x", {{1, single, "a"}}}}},
      {"# only a comment\n", false, {}},
  };
  for (const Case& c : cases) {
    // Starts with a stale entry; the expected sizes require readPluralsText to clear the map
    // first, even when it fails having read nothing.
    PluralRules rules{{"stale", {}}};
    EXPECT_EQ(readPluralsText(c.text, rules), c.result) << c.text;
    ASSERT_EQ(rules.size(), c.rules.size()) << c.text;
    for (const auto& [key, expected] : c.rules) {
      ASSERT_EQ(rules.count(key), 1u) << c.text;
      const std::vector<PluralRule>& read = rules.at(key);
      ASSERT_EQ(read.size(), expected.size()) << c.text;
      for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].lower, expected[i].lower) << c.text;
        EXPECT_EQ(read[i].upper, expected[i].upper) << c.text;
        EXPECT_EQ(read[i].text, expected[i].text) << c.text;
      }
    }
  }
}

// What is not a readable file of at most 4 MiB reads as missing, through every reader.
TEST(AdviceConfigurationFiles, MissingFolderEmptyAndOversizedFilesReadNothing) {
  ScratchFolder scratch;
  std::filesystem::create_directory(scratch / "folder");
  writeWholeFile(scratch / "empty", "");
  const std::string line = "a = b\n";
  std::string atCap;
  // Repeats "a = b\n" as long as another full line fits under kMaxConfigurationFileBytes, then
  // pads with '#' to exactly the cap. The padding forms one comment line, and above_cap is one
  // byte longer.
  while (atCap.size() + line.size() <= kMaxConfigurationFileBytes) {
    atCap += line;
  }
  atCap.append(kMaxConfigurationFileBytes - atCap.size(), '#');
  writeWholeFile(scratch / "at_cap", atCap);
  writeWholeFile(scratch / "above_cap", atCap + "\n");

  // A missing path, a directory, an empty file and a file one byte over the cap must all read as
  // nothing through all three readers.
  for (const char* name : {"missing", "folder", "empty", "above_cap"}) {
    const std::string path = scratch / name;
    KeyValueFile keyValues(path);
    keyValues.readKeyValueFile();
    EXPECT_TRUE(keyValues.entries().empty()) << name;
    EXPECT_FALSE(CsvReader(path, CsvReader::kPath).parse('"', ',', '\n')) << name;
    PluralRules rules;
    EXPECT_FALSE(readPluralsFile(path, rules)) << name;
    EXPECT_TRUE(rules.empty()) << name;
  }
  // A file of exactly the cap is read, and its repeated key collapses to one entry.
  KeyValueFile atCapFile(scratch / "at_cap");
  EXPECT_TRUE(atCapFile.isOpen());
  atCapFile.readKeyValueFile();
  EXPECT_EQ(atCapFile.entries(), (Entries{{"a", "b"}}));
}

}  // namespace
