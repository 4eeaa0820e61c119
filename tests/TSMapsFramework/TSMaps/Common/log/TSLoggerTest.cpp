/*
 * Tests for TSLogger, the shared file logger. Lines go through a queue, so each test calls
 * waitForQueuedLines before reading the folder. The clock is frozen mid-minute, which fixes the
 * minute-based file name and each line's time stamp. A line is written only when logging is
 * enabled and createNewLogFile has opened a file for the current minute. Each line is
 * "[LEVEL][time] message", with an empty level for unknown values.
 */
#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/appfolders/AppFolders.h"
#include "platform/clock/WallClock.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

// Each test runs in a process of its own, so the shared logger starts switched off.
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class TSLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 12 May 2014, 16:53:20 UTC, in the middle of a minute.
    platform::WallClock::setForTesting(platform::WallClock::TimePoint(1399913600s));
  }
  void TearDown() override { platform::WallClock::resetForTesting(); }

  // Log files live in the TSMapsLogs subfolder of the documents folder.
  fs::path logFolder() const { return platform::AppFolders::standard().documents() / "TSMapsLogs"; }

  std::vector<fs::path> logFiles() const {
    std::vector<fs::path> files;
    std::error_code ignored;
    // A missing folder yields an empty list instead of throwing, because errors go into the
    // ignored code.
    for (const auto& entry : fs::directory_iterator(logFolder(), ignored)) {
      files.push_back(entry.path());
    }
    return files;
  }

  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      result.push_back(line);
    }
    return result;
  }

  KitBundleFixture bundle;
  TSLogger& logger = TSLogger::sharedInstance();
};

TEST_F(TSLoggerTest, OffByDefaultWritesAndCreatesNothing) {
  EXPECT_FALSE(logger.isEnabled());
  // While disabled, even creating a file leaves no folder behind, and neither the method nor the
  // printf-style tsLog writes anything.
  logger.createNewLogFile();
  logger.logMessage("nobody reads this", TSLogLevelDebug);
  tsLog(TSLogLevelError, "nor %s", "this");
  logger.waitForQueuedLines();
  EXPECT_FALSE(fs::exists(logFolder()));
  // Switched on but without a file, lines go nowhere too.
  logger.setEnabled(true);
  logger.logMessage("no file yet", TSLogLevelDebug);
  logger.waitForQueuedLines();
  EXPECT_FALSE(fs::exists(logFolder()));
}

TEST_F(TSLoggerTest, ThreadsWriteWholeLinesInTheirOwnOrder) {
  logger.setEnabled(true);
  logger.createNewLogFile();
  constexpr int kThreads = 8;
  constexpr int kMessages = 25;
  std::vector<std::thread> threads;
  // Message numbers are t * 1000 + m, so number / 1000 recovers the thread and number % 1000 its
  // position. Levels cycle through 0, 1 and 2.
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int m = 0; m < kMessages; ++m) {
        logger.logMessage("msg " + std::to_string(t * 1000 + m), m % 3);
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  logger.waitForQueuedLines();
  const std::vector<fs::path> files = logFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                               std::regex(R"(\d\d-\d\d-\d{4} \d\d_\d\d\.log)")));
  const std::vector<std::string> written = lines(contents(files[0]));
  // 8 threads with 25 messages each give 200 whole lines in one file.
  ASSERT_EQ(written.size(), static_cast<std::size_t>(kThreads * kMessages));
  const std::regex shape(
      R"(^\[(ERROR|WARNING|DEBUG|)\]\[\d\d-\d\d-\d{4} \d\d:\d\d:\d\d\] msg (\d+)$)");
  std::map<int, int> nextOfThread;
  for (const std::string& line : written) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
    const int number = std::stoi(match[2]);
    // Lines from different threads may interleave, but within one thread they keep their sending
    // order.
    EXPECT_EQ(number % 1000, nextOfThread[number / 1000]++) << line;
  }
  EXPECT_GE(logger.peakQueueLength(), 1u);
}

TEST_F(TSLoggerTest, ANewFileInTheSameMinuteAppendsToTheSameFile) {
  logger.setEnabled(true);
  logger.createNewLogFile();
  logger.logMessage("first", TSLogLevelWarning);
  logger.waitForQueuedLines();
  // The clock starts 20 seconds into a minute, so advancing 20 seconds stays within that minute
  // and the file name repeats, which appends to the same file.
  platform::WallClock::advanceForTesting(20s);
  logger.createNewLogFile();
  logger.logMessage("second", TSLogLevelError);
  logger.waitForQueuedLines();
  const std::vector<fs::path> files = logFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::vector<std::string> written = lines(contents(files[0]));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_TRUE(written[0].starts_with("[WARNING]["));
  EXPECT_TRUE(written[0].ends_with("] first"));
  EXPECT_TRUE(written[1].starts_with("[ERROR]["));
  // A later minute opens a new file.
  platform::WallClock::advanceForTesting(60s);
  logger.createNewLogFile();
  EXPECT_EQ(logFiles().size(), 2u);
}

TEST_F(TSLoggerTest, MessagesAreDataAndUnknownLevelsHaveNoText) {
  logger.setEnabled(true);
  logger.createNewLogFile();
  const std::string withNul("a\0b", 3);
  const std::string large(1 << 20, 'x');
  // Messages are written literally: format specifiers are not expanded, the NUL byte is kept, and
  // the 1 MiB text is written whole.
  for (const std::string& message : {std::string("%s%n%d"), withNul, large}) {
    logger.logMessage(message, TSLogLevelDebug);
  }
  logger.logMessage("level", -1);
  logger.logMessage("level", 7);
  logger.waitForQueuedLines();
  const std::vector<std::string> written = lines(contents(logFiles().at(0)));
  ASSERT_EQ(written.size(), 5u);
  EXPECT_TRUE(written[0].ends_with("] %s%n%d"));
  EXPECT_TRUE(written[1].ends_with(withNul));
  // The long line is its message plus the 29-character level and time prefix.
  EXPECT_EQ(written[2].size(), large.size() + std::string("[DEBUG][12-05-2014 16:53:20] ").size());
  // Levels -1 and 7 have no name, so their brackets stay empty.
  EXPECT_TRUE(written[3].starts_with("[]["));
  EXPECT_TRUE(written[4].starts_with("[]["));
  EXPECT_EQ(TSLogger::stringIdentifierForLogLevel(1), "WARNING");
}

}  // namespace
