/*
 * Checks how MapSpecificConfig reads its three switches from a text file: which lines set them,
 * when the record counts as complete, what a missing, oversized or unnamed file leaves behind, and
 * how a fileName line sends reading on to one other file in the same folder. Each test writes
 * files into a fresh scratch folder and reads them through one config object, so repeated reads
 * show what an earlier read keeps. The last test switches the process-wide engine log's file
 * output on to find a refusal message, then off again at its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/config/MapSpecificConfig.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// A leading comment line and one CRLF line end surround the three switches; the tests expect the
// CRLF line to be read as 0.
const std::string kAllSwitches =
    "/* every switch */\n"
    "reduceNonFC1ExplorationArea=1\n"
    "useCarConfigurationSpeeds=0\r\n"
    "useAnyOSMPlusSpeed=1\n";

class MapSpecificConfigTest : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    writeWholeFile(scratch / name, text);
  }
  RouteStatus read(const std::string& name = "OSM.txt") {
    return config.read(scratch.path(), name);
  }

  ScratchFolder scratch;
  MapSpecificConfig config;
};

TEST_F(MapSpecificConfigTest, AllThreeSwitchesCompleteTheRecord) {
  write("OSM.txt", kAllSwitches);
  ASSERT_EQ(read(), eSUCCESS);
  EXPECT_TRUE(config.reduceNonFC1ExplorationArea);
  EXPECT_FALSE(config.useCarConfigurationSpeeds);
  EXPECT_TRUE(config.useAnyOSMPlusSpeed);
  EXPECT_TRUE(config.complete);
  EXPECT_EQ(config.path, scratch / "OSM.txt");
  EXPECT_EQ(config.fileName, "OSM.txt");
  // A complete record is not read again.
  write("OSM.txt", "useAnyOSMPlusSpeed=0\n");
  ASSERT_EQ(read(), eSUCCESS);
  EXPECT_TRUE(config.useAnyOSMPlusSpeed);
}

TEST_F(MapSpecificConfigTest, OneSwitchLeavesTheRecordToBeReadAgain) {
  // The value x leaves useCarConfigurationSpeeds at its default of true, and reduce and other are
  // not switch names, so only one switch is set.
  write("OSM.txt", "useAnyOSMPlusSpeed=1\nuseCarConfigurationSpeeds=x\nreduce=1\nother=1\n");
  ASSERT_EQ(read(), eSUCCESS);
  EXPECT_TRUE(config.useAnyOSMPlusSpeed);
  EXPECT_FALSE(config.reduceNonFC1ExplorationArea);
  EXPECT_TRUE(config.useCarConfigurationSpeeds);
  EXPECT_FALSE(config.complete);
  // The record is still incomplete, so the same object reads the file again and now completes it.
  write("OSM.txt", kAllSwitches);
  ASSERT_EQ(read(), eSUCCESS);
  EXPECT_TRUE(config.complete);
}

TEST_F(MapSpecificConfigTest, MissingOrOversizedFilesKeepTheDefaults) {
  EXPECT_EQ(read(), eRESOURCE_FILE_MISSING);
  // Four MiB of newlines after the switches make the file too large; it is answered like a missing
  // file and none of its switches are applied.
  write("big.txt", kAllSwitches + std::string(4 << 20, '\n'));
  EXPECT_EQ(read("big.txt"), eRESOURCE_FILE_MISSING);
  EXPECT_EQ(read(""), eRESOURCE_FILE_MISSING);
  // These are the defaults: of the three switches only useCarConfigurationSpeeds starts true.
  EXPECT_FALSE(config.reduceNonFC1ExplorationArea);
  EXPECT_TRUE(config.useCarConfigurationSpeeds);
  EXPECT_FALSE(config.useAnyOSMPlusSpeed);
  EXPECT_FALSE(config.complete);
}

TEST_F(MapSpecificConfigTest, OneRedirectIsFollowed) {
  // The switch before the fileName line is kept; reduceNonFC1ExplorationArea after it is not
  // applied.
  write("OSM.txt", "useAnyOSMPlusSpeed=1\nfileName=second.txt\nreduceNonFC1ExplorationArea=1\n");
  // second.txt names third.txt in turn; only one redirect is followed, and the switches after that
  // line are not applied, so the record stays incomplete.
  write("second.txt", "useCarConfigurationSpeeds=0\nfileName=third.txt\n" + kAllSwitches);
  write("third.txt", kAllSwitches);
  ASSERT_EQ(read(), eSUCCESS);
  EXPECT_TRUE(config.redirected);
  // fileName reports the file the redirect reached, not OSM.txt.
  EXPECT_EQ(config.fileName, "second.txt");
  EXPECT_TRUE(config.useAnyOSMPlusSpeed);
  EXPECT_FALSE(config.useCarConfigurationSpeeds);
  EXPECT_FALSE(config.reduceNonFC1ExplorationArea);
  EXPECT_FALSE(config.complete);
  // The next creation follows the redirect again, and a second file holding every switch
  // before its own redirect completes the record.
  write("second.txt", kAllSwitches + "fileName=third.txt\n");
  ASSERT_EQ(read(), eSUCCESS);
  EXPECT_TRUE(config.redirected);
  EXPECT_EQ(config.fileName, "second.txt");
  EXPECT_TRUE(config.complete);
}

TEST_F(MapSpecificConfigTest, RedirectsOutOfTheFolderAreRefused) {
  // Router messages go to a file in their own scratch folder so the refusal can be found; output
  // is switched off at the end because the log is shared by the whole process.
  EngineLog& log = EngineLog::instance();
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setLevelSwitches(false, true, false);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Router), true);
  ScratchFolder logs;
  ASSERT_TRUE(log.setLogFolder(logs.path(), 0));
  write("inside.txt", kAllSwitches);
  // A parent step, an absolute path, a backslash, the two dot names, a 256-character name and an
  // embedded NUL, kept by giving the length 11.
  const std::vector<std::string> refused{"../inside.txt",
                                         "/etc/passwd",
                                         "sub\\x.txt",
                                         ".",
                                         "..",
                                         std::string(256, 'a'),
                                         std::string("in\0side.txt", 11)};
  for (const std::string& target : refused) {
    write("OSM.txt", "useAnyOSMPlusSpeed=1\nfileName=" + target + "\n");
    // A fresh object per target keeps one case's record from carrying into the next.
    MapSpecificConfig fresh;
    ASSERT_EQ(fresh.read(scratch.path(), "OSM.txt"), eSUCCESS) << target;
    EXPECT_FALSE(fresh.redirected) << target;
    EXPECT_FALSE(fresh.complete) << target;
    // reduceNonFC1ExplorationArea staying false and fileName staying OSM.txt show no second file
    // was read.
    EXPECT_FALSE(fresh.reduceNonFC1ExplorationArea) << target;
    EXPECT_EQ(fresh.fileName, "OSM.txt") << target;
  }
  EXPECT_NE(readWholeFile(logs / "Router.appLog")
                .find("Map-specific configuration: file name refused: ../inside.txt"),
            std::string::npos);
  // A plain name of the limit's length is followed.
  write(std::string(255, 'a'), kAllSwitches);
  // 255 characters is the longest name followed; the 256-character name above was refused.
  write("OSM.txt", "fileName=" + std::string(255, 'a') + "\n");
  MapSpecificConfig longName;
  ASSERT_EQ(longName.read(scratch.path(), "OSM.txt"), eSUCCESS);
  EXPECT_TRUE(longName.complete);
  log.setOutputBits(0);
}

}  // namespace
