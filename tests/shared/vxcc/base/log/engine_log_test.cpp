/*
 * Tests EngineLog, the process-wide log reached through instance(). Each test sets its output
 * bits, module switches, level switches and folder, then writes through engineLog and
 * engineLogError and inspects captured standard output and the per-module files. Each module
 * writes to "<folder>/<name>.appLog". A file line holds a "t" and a number, an ERROR column for
 * error lines, a timestamp and the message, while an echoed line is the message alone. Settings
 * take effect only for lines written after them, and clearing engineLogActive stops all output.
 */
#include "shared/vxcc/base/log/EngineLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

constexpr int32_t kRouter = static_cast<int32_t>(EngineLogModule::Router);
constexpr int32_t kCore = static_cast<int32_t>(EngineLogModule::Core);

// Matches the timestamp column as year-month-day hours:minutes:seconds, each part a fixed count of
// digits.
const char* const kTimePattern = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Every test runs in a process of its own, so each starts from the log's start values.
class EngineLogTest : public ::testing::Test {
 protected:
  EngineLog& log = EngineLog::instance();
  ScratchFolder scratch;
  // setLogFolder gets this path without a trailing slash, and logFolder() reports it with one.
  std::string logs = scratch / "logs";
};

TEST_F(EngineLogTest, StartValuesKeepEveryModuleSilent) {
  // Only the folder is set; output bits and module switches keep their start values, under which
  // nothing reaches the screen or the folder.
  ASSERT_TRUE(log.setLogFolder(logs, 0));
  testing::internal::CaptureStdout();
  for (int32_t module = 1; module <= EngineLog::kModuleCount; ++module) {
    EXPECT_FALSE(log.isModuleEnabled(module)) << module;
    engineLogError(static_cast<EngineLogModule>(module), "error %d", module);
    engineLog(static_cast<EngineLogModule>(module), "line %d", module);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The folder exists after setLogFolder, since listing it succeeds, but holds no file.
  EXPECT_TRUE(filesIn(logs).empty());
}

TEST_F(EngineLogTest, FileLinesCarryThreadPrefixAndTime) {
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(kRouter, true);
  ASSERT_TRUE(log.setLogFolder(logs, 0));
  EXPECT_EQ(log.logFolder(), logs + "/");

  engineLogError(EngineLogModule::Router, "failed %s", "here");
  engineLog(EngineLogModule::Router, "plain %d", 7);
  // Outside text is an argument, never the format: its "%" arrives unchanged.
  engineLog(EngineLogModule::Router, "%s", "100% sure %n");
  // An empty message is not written.
  engineLog(EngineLogModule::Router, "%s", "");

  const auto lines = splitLinesOf(readWholeFile(logs + "/Router.appLog"));
  // Four calls give only three lines, because the empty message is dropped.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(std::string("^t[0-9]+\tERROR\t\t") + kTimePattern + "\tfailed here$")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(
      lines[1], std::regex(std::string("^t[0-9]+\t\t\t") + kTimePattern + "\tplain 7$")))
      << lines[1];
  EXPECT_NE(lines[2].find("\t100% sure %n"), std::string::npos) << lines[2];
  EXPECT_FALSE(std::filesystem::exists(logs + "/Core.appLog"));
}

TEST_F(EngineLogTest, EchoAloneGoesToStandardOutputWithoutFile) {
  log.setOutputBits(EngineLog::kEchoToStdout);
  log.setModuleEnabled(kRouter, true);
  ASSERT_TRUE(log.setLogFolder(logs, 0));
  testing::internal::CaptureStdout();
  engineLogError(EngineLogModule::Router, "msg %d", 1);
  // With only the echo bit set, an error line shows just the message and a newline, without the
  // thread tag or time that file lines carry.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "msg 1\n");
  EXPECT_TRUE(filesIn(logs).empty());
}

TEST_F(EngineLogTest, FileBitWithoutFolderIsSilent) {
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(kCore, true);
  testing::internal::CaptureStdout();
  // The file bit is set but no folder was given, so the line goes nowhere and no error text is
  // printed either.
  engineLogError(EngineLogModule::Core, "nowhere to go");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(EngineLogTest, UnopenableFileIsReportedForEveryLine) {
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(kCore, true);
  ASSERT_TRUE(log.setLogFolder(logs, 0));
  // Removing the folder after setLogFolder created it makes every file open fail.
  std::filesystem::remove(logs);
  testing::internal::CaptureStdout();
  engineLogError(EngineLogModule::Core, "first");
  engineLogError(EngineLogModule::Core, "second");
  const std::string expected = "ERROR, cannot log to the file, please define log path\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected + expected);
  // The entry stays without a file, so the next line tries again and succeeds.
  std::filesystem::create_directory(logs);
  engineLogError(EngineLogModule::Core, "third");
  EXPECT_EQ(splitLinesOf(readWholeFile(logs + "/Core.appLog")).size(), 1u);
}

TEST_F(EngineLogTest, SwitchingFoldersDeletesOnlyFilesOpenedByThisProcess) {
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(kRouter, true);
  ASSERT_TRUE(log.setLogFolder(logs, 0));
  writeWholeFile(logs + "/Core.appLog", "an earlier run\n");
  engineLog(EngineLogModule::Router, "msg %d", 1);
  ASSERT_TRUE(std::filesystem::exists(logs + "/Router.appLog"));

  const std::string other = scratch / "other";
  // With 1 as the second argument the call fails; the old folder stays current and the new one is
  // not created.
  EXPECT_FALSE(log.setLogFolder(other, 1));
  EXPECT_EQ(log.logFolder(), logs + "/");
  EXPECT_FALSE(std::filesystem::exists(other));

  // Both an empty path and a null path are refused.
  EXPECT_FALSE(log.setLogFolder("", 0));
  EXPECT_FALSE(log.setLogFolder(static_cast<const char*>(nullptr), 0));

  // A path that already ends in "/" is kept as it is, with no second slash added.
  EXPECT_TRUE(log.setLogFolder(other + "/", 0));
  EXPECT_EQ(log.logFolder(), other + "/");
  // The switch removed Router.appLog, which this process had opened, but left Core.appLog, written
  // from outside, untouched.
  EXPECT_FALSE(std::filesystem::exists(logs + "/Router.appLog"));
  EXPECT_EQ(readWholeFile(logs + "/Core.appLog"), "an earlier run\n");

  engineLog(EngineLogModule::Router, "msg %d", 2);
  EXPECT_TRUE(std::filesystem::exists(other + "/Router.appLog"));
}

TEST_F(EngineLogTest, DeleteLogFilesTouchesOnlyTheGivenModule) {
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(kRouter, true);
  log.setModuleEnabled(kCore, true);
  ASSERT_TRUE(log.setLogFolder(logs, 0));
  engineLog(EngineLogModule::Router, "r");
  engineLog(EngineLogModule::Core, "c");
  log.deleteLogFiles(kRouter);
  EXPECT_FALSE(std::filesystem::exists(logs + "/Router.appLog"));
  EXPECT_TRUE(std::filesystem::exists(logs + "/Core.appLog"));
  // kAllModules removes every module's file and leaves the folder empty.
  log.deleteLogFiles(EngineLog::kAllModules);
  EXPECT_TRUE(filesIn(logs).empty());
  // Reopened on the next line.
  engineLog(EngineLogModule::Core, "again");
  EXPECT_EQ(readWholeFile(logs + "/Core.appLog").find("again") != std::string::npos, true);
}

TEST_F(EngineLogTest, LevelSwitchesGateOrdinaryAndErrorLines) {
  log.setOutputBits(EngineLog::kEchoToStdout);
  log.setModuleEnabled(kCore, true);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
  struct Case {
    bool first, second, third;
    const char* expected;
  };
  // Each row sets the three switches and lists what reaches standard output. The VX_API line
  // appears under every setting. The error line appears when the first or the third switch is on.
  // The ordinary line appears only with the second switch, which also lets the error line through.
  const Case cases[] = {
      {false, false, false, "api\n"},
      {true, false, false, "error\napi\n"},
      {false, false, true, "error\napi\n"},
      {false, true, false, "ordinary\nerror\napi\n"},
  };
  for (const Case& c : cases) {
    log.setLevelSwitches(c.first, c.second, c.third);
    testing::internal::CaptureStdout();
    engineLog(EngineLogModule::Core, "ordinary");
    engineLogError(EngineLogModule::Core, "error");
    engineLog(EngineLogModule::VX_API, "api");
    // The stream message names the failing row by its three flags.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.first << c.second << c.third;
  }
}

TEST_F(EngineLogTest, ModuleWithoutRowWritesToBareSuffixFile) {
  log.setOutputBits(EngineLog::kAppendToFile);
  // Module 22 has no name row, so its file name is the suffix alone.
  log.setModuleEnabled(22, true);
  ASSERT_TRUE(log.setLogFolder(logs, 0));
  ASSERT_TRUE(log.isModuleEnabled(22));
  log.write("\t", "unnamed", 22);
  EXPECT_NE(readWholeFile(logs + "/.appLog").find("\tunnamed\n"), std::string::npos);
  // Module 23 was never enabled and reports as off.
  EXPECT_FALSE(log.isModuleEnabled(23));
}

TEST_F(EngineLogTest, NothingIsWrittenOnceTheLogIsFinalised) {
  log.setOutputBits(EngineLog::kEchoToStdout | EngineLog::kAppendToFile);
  log.setLevelSwitches(true, true, true);
  for (int32_t module = 1; module <= EngineLog::kModuleCount; ++module) {
    log.setModuleEnabled(module, true);
  }
  ASSERT_TRUE(log.setLogFolder(logs, 0));
  // Clearing engineLogActive overrides every switch set above, the VX_API module included.
  engineLogActive = false;
  testing::internal::CaptureStdout();
  engineLog(EngineLogModule::VX_API, "VX_Finalize");
  engineLogError(EngineLogModule::Core, "late error");
  engineLog(EngineLogModule::Router, "late line");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(filesIn(logs).empty());
}

}  // namespace
