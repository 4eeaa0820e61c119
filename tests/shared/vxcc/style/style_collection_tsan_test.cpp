/*
 * Tests StyleCollection loading from files: missing paths, directories, FIFOs, devices and
 * oversized files fail with Styler and Core log lines. Files that fail to parse still load, and
 * text stops at the first zero byte. A threaded load reports its id through the parse-complete
 * callback from the load thread. SetUp sends every module's log to per-module files in a scratch
 * folder and registers onParsed; TearDown clears the slot again so later tests get no calls.
 */
#include "shared/vxcc/style/StyleCollection.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// These atomics are shared by every test in the file and written from load threads, and nothing
// resets them between tests.
std::atomic<int> reports{0};
std::atomic<int> reportedId{-1};
std::atomic<bool> reportedOffCaller{false};
// Set in SetUp from the test thread, so onParsed can tell whether it runs elsewhere.
std::thread::id callerThread;

// Stores the id and thread check before incrementing reports, so once a waiter sees the new count,
// both values are already written.
void onParsed(int styleId) {
  reportedId.store(styleId);
  reportedOffCaller.store(std::this_thread::get_id() != callerThread);
  reports.fetch_add(1);
}

class StyleCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setLevelSwitches(true, true, true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Core), true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Styler), true);
    ASSERT_TRUE(log.setLogFolder(scratch / "logs", 0));
    callerThread = std::this_thread::get_id();
    VXCallbackRegistry::instance().set(kParseStyleCompleteSlot, &onParsed);
  }
  void TearDown() override {
    VXCallbackRegistry::instance().set(kParseStyleCompleteSlot,
                                       static_cast<VXParseStyleCompleteCallback>(nullptr));
  }

  // Each enabled module appends to its own "<module>.appLog" file in the logs folder.
  std::string logOf(const char* module) {
    return readWholeFile(scratch / "logs/" + module + ".appLog");
  }

  ScratchFolder scratch;
};

TEST_F(StyleCollectionTest, MissingFileFailsWithBothLogLines) {
  StyleCollection style;
  style.prepareLoad(3, scratch / "styles/", scratch / "styles/none.json", 1, 2);
  EXPECT_FALSE(style.load());
  EXPECT_NE(logOf("Styler").find("Failed to open style file " + scratch / "styles/none.json"),
            std::string::npos);
  EXPECT_NE(logOf("Core").find("Cannot parse JSON style file!"), std::string::npos);
  // A synchronous load that fails makes no callback report.
  EXPECT_EQ(reports.load(), 0);
}

TEST_F(StyleCollectionTest, AFolderInPlaceOfTheFileFailsLikeAMissingFile) {
  const std::string folder = scratch / "style.json";
  std::filesystem::create_directories(folder);
  StyleCollection style;
  style.prepareLoad(3, scratch.path(), folder, 1, 2);
  EXPECT_FALSE(style.load());
  EXPECT_NE(logOf("Styler").find("Failed to open style file " + folder), std::string::npos);
  EXPECT_NE(logOf("Core").find("Cannot parse JSON style file!"), std::string::npos);
  EXPECT_EQ(style.findStyle(StyleCollection::StyleMap::Styles, 0, 18), nullptr);
}

TEST_F(StyleCollectionTest, UnparsableFilesAreLoggedAndStillLoad) {
  // The cases are an empty text, a cut-off array, binary bytes and 5000 nested brackets. Each is
  // logged as a parse failure, yet load returns true.
  const std::string cases[] = {"", "{\"style\": [1, 2", "\x01\x02 binary",
                               std::string(5000, '[') + std::string(5000, ']')};
  for (const std::string& text : cases) {
    writeWholeFile(scratch / "style.json", text);
    StyleCollection style;
    style.prepareLoad(1, scratch.path(), scratch / "style.json", 0, 1);
    EXPECT_TRUE(style.load()) << text.substr(0, 10);
  }
  EXPECT_NE(logOf("Styler").find("Failed to parse JSON configuration: "), std::string::npos);
  // Unlike a missing file, a parse failure writes no Core line.
  EXPECT_EQ(logOf("Core").find("Cannot parse JSON style file!"), std::string::npos);
}

TEST_F(StyleCollectionTest, OnlyRegularFilesWithinTheLimitAreRead) {
  const std::string fifo = scratch / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  writeWholeFile(scratch / "big.json", std::string(5 * 1024 * 1024, '['));
  // A FIFO, an endless device and a 5 MiB file are all refused at open, so the read never blocks
  // and never grows without bound.
  for (const std::string& path : {fifo, std::string("/dev/zero"), scratch / "big.json"}) {
    StyleCollection style;
    style.prepareLoad(3, scratch.path(), path, 1, 2);
    EXPECT_FALSE(style.load()) << path;
    EXPECT_NE(logOf("Styler").find("Failed to open style file " + path), std::string::npos);
  }
  // The text ends at its first zero byte.
  writeWholeFile(scratch / "nul.json", std::string("{\"style\": [{\"id\": \"3.18\"}]}\0garbage", 35));
  StyleCollection style;
  style.prepareLoad(3, scratch.path(), scratch / "nul.json", 1, 2);
  EXPECT_TRUE(style.load());
  EXPECT_NE(style.findStyle(StyleCollection::StyleMap::Styles, 3, 18), nullptr);
  EXPECT_EQ(logOf("Styler").find("Failed to parse JSON configuration"), std::string::npos);
}

// reports is expected to reach exactly 1 here, so the earlier tests' loads must have made no
// report.
TEST_F(StyleCollectionTest, ThreadedLoadReportsItsIdOnceFromTheLoadThread) {
  writeWholeFile(scratch / "style.json", R"({"style": []})");
  {
    StyleCollection style;
    style.prepareLoad(7, scratch.path(), scratch / "style.json", 0, 1);
    style.setCallbackUserData(1);
    style.setLanguage("es");
    ASSERT_TRUE(style.startLoadingThread());
    EXPECT_EQ(style.requestFlag(), 1u);
    EXPECT_EQ(style.language(), "es");
  }
  // The destructor joined the load thread, so its report has been made.
  EXPECT_EQ(reports.load(), 1);
  EXPECT_EQ(reportedId.load(), 7);
  EXPECT_TRUE(reportedOffCaller.load());

  StyleCollection missing;
  missing.prepareLoad(9, scratch.path(), scratch / "missing.json", 0, 1);
  ASSERT_TRUE(missing.startLoadingThread());
  // Even a failed threaded load reports its id. The loop waits for that report, and the destructor
  // of missing joins the thread at the end of the test.
  while (reports.load() < 2) {
    std::this_thread::yield();
  }
  EXPECT_EQ(reportedId.load(), 9);
}

}  // namespace
