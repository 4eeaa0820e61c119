#include "shared/vxcc/base/text/GradientFile.h"

#include <gtest/gtest.h>

#include <cstdint>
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
    int logged;
  } cases[] = {
      {"values", "0\n12\n255\n", {0, 12, 255}, 0},
      {"blanks around a value and no last line break", " 7 \r\n 8", {7, 8}, 0},
      {"not a byte", "-1\n256\n3\n", {3}, 2},
      {"not a number", "x\n12 x\n\n4\n", {4}, 3},
      {"line over 100 bytes", std::string(101, '1') + "\n5\n", {5}, 1},
      {"a 100-byte line", std::string(97, ' ') + "200\n", {200}, 0},
      {"empty", "", {}, 0},
  };
  const std::string logFile = scratch / "logs/Core.appLog";
  for (const auto& c : cases) {
    writeWholeFile(scratch / "gradient.txt", c.file);
    const std::string before = readWholeFile(logFile);
    std::vector<uint8_t> list{99};
    ASSERT_TRUE(readGradientFile(list, scratch / "gradient.txt")) << c.what;
    EXPECT_EQ(list, c.list) << c.what;
    const std::string written = readWholeFile(logFile).substr(before.size());
    int lines = 0;
    for (std::size_t at = written.find("Invalid gradient channel value = "); at != std::string::npos;
         at = written.find("Invalid gradient channel value = ", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, c.logged) << c.what << ": " << written;
  }
  EXPECT_NE(readWholeFile(logFile).find("Invalid gradient channel value = 256"), std::string::npos);
  EXPECT_NE(readWholeFile(logFile).find("Invalid gradient channel value = -1"), std::string::npos);
  log.setModuleEnabled(kCore, false);
  log.setOutputBits(0);
}

TEST(GradientFileTest, AMissingFileKeepsTheListAndAHugeOneIsCapped) {
  ScratchFolder scratch;
  std::vector<uint8_t> list{1, 2};
  EXPECT_FALSE(readGradientFile(list, scratch / "absent.txt"));
  EXPECT_EQ(list, (std::vector<uint8_t>{1, 2}));
  std::string huge;
  while (huge.size() < 10u * 1024u * 1024u) {
    huge += "128\n";
  }
  writeWholeFile(scratch / "gradient.txt", huge);
  ASSERT_TRUE(readGradientFile(list, scratch / "gradient.txt"));
  EXPECT_EQ(list.size(), GradientFile::kMaxValues);
}

}  // namespace
