/*
 * Tests readGradientChannelFile. A line holding a whole number from 0 to 255, with blanks around
 * it and at most one word after it, adds one byte to the list. Any other line adds nothing and is
 * logged as "Invalid gradient channel value = " followed by the number read, or 0 when none was.
 * Each case checks the list and parses the numbers out of the log text written during that case. A
 * missing file answers false and leaves the list alone, and a very long file is cut at
 * GradientFile::kMaxValues entries.
 */
#include "shared/vxcc/base/text/GradientFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

constexpr int32_t kCore = 1;

TEST(GradientFileTest, KeepsOneByteChannelPerValidLineAndLogsTheRest) {
  ScratchFolder scratch;
  EngineLog& log = EngineLog::instance();
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(kCore, true);
  log.setLevelSwitches(true, true, true);
  ASSERT_TRUE(log.setLogFolder(scratch / "logs", 0));
  const struct {
    const char* what;
    std::string file;
    std::vector<uint8_t> list;
    std::vector<long> logged;
  } cases[] = {
      {"values", "0\n12\n255\n", {0, 12, 255}, {}},
      {"blanks around a value and no last line break", " 7 \r\n 8", {7, 8}, {}},
      {"one word after a value is not read", "17 red\n18\tgreen \r\n19blue\n", {17, 18, 19}, {}},
      {"two words after a value", "17 red green\n4\n", {4}, {17}},
      // Kept out rather than cut to a low byte: 300 is no colour.
      {"not a byte", "-1\n256\n300\n3000000000\n3\n", {3}, {-1, 256, 300, 3000000000}},
      {"a letter alone", "x\n4\n", {4}, {0}},
      // An empty line adds nothing: a 0 would shift the later entries.
      {"empty line", "1\n\n2\n", {1, 2}, {0}},
      {"past a long", "99999999999999999999\n5\n", {5}, {0}},
      {"line over 100 bytes", std::string(101, '1') + "\n5\n", {5}, {0}},
      {"a 100-byte line", std::string(97, ' ') + "200\n", {200}, {}},
      {"empty", "", {}, {}},
      // "1e40" is the value 1 followed by one word.
      {"numbers of other forms", "nan\ninf\n1e40\n+9\n", {1, 9}, {0, 0}},
      {"binary bytes and a NUL", std::string("\xff\xfe\0\x01\n6\0\n", 8), {6}, {0}},
      {"a line of 100,000 bytes", std::string(100000, '7') + "\n8", {8}, {0}},
  };
  const std::string logFile = scratch / "logs/Core.appLog";
  for (const auto& c : cases) {
    writeWholeFile(scratch / "gradient.txt", c.file);
    const std::string before = readWholeFile(logFile);
    // The list starts as {99}, so each case also proves the list is replaced rather than appended
    // to.
    std::vector<uint8_t> list{99};
    ASSERT_TRUE(readGradientChannelFile(list, scratch / "gradient.txt")) << c.what;
    EXPECT_EQ(list, c.list) << c.what;
    // The log file grows across cases, so only the text added since this case began is examined.
    const std::string written = readWholeFile(logFile).substr(before.size());
    std::vector<long> logged;
    const std::string message = "Invalid gradient channel value = ";
    for (std::size_t at = written.find(message); at != std::string::npos;
         at = written.find(message, at + 1)) {
      // strtol reads the logged number that follows the message, which may be negative or larger
      // than an int.
      logged.push_back(std::strtol(written.c_str() + at + message.size(), nullptr, 10));
    }
    EXPECT_EQ(logged, c.logged) << c.what << ": " << written;
  }
  log.setModuleEnabled(kCore, false);
  log.setOutputBits(0);
}

TEST(GradientFileTest, AMissingFileKeepsTheListAndAHugeOneIsCapped) {
  ScratchFolder scratch;
  std::vector<uint8_t> list{1, 2};
  EXPECT_FALSE(readGradientChannelFile(list, scratch / "absent.txt"));
  EXPECT_EQ(list, (std::vector<uint8_t>{1, 2}));
  std::string huge;
  // About 2.6 million lines of "128"; the list must stop at kMaxValues entries.
  while (huge.size() < 10u * 1024u * 1024u) {
    huge += "128\n";
  }
  writeWholeFile(scratch / "gradient.txt", huge);
  ASSERT_TRUE(readGradientChannelFile(list, scratch / "gradient.txt"));
  EXPECT_EQ(list.size(), GradientFile::kMaxValues);
}

}  // namespace
