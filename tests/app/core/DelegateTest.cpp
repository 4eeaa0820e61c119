/*
 * Tests the application delegate's helpers: the diagnostic log file, error alerts, marking folders
 * to be skipped by backup, and screen and system version checks. The log tests write into scratch
 * folders or into the shared store's documents folder, chosen through environment variables. The
 * geometry checks set the shared screen size, then read the derived sizes and points.
 */
#include <cerrno>
#include <regex>

#include "app/core/DiagnosticLog.h"
#include "app/core/ScreenGeometry.h"
#include "app/core/YPK2AppDelegate.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/ui/AlertPresenter.h"
#include "tests/app/core/StoreFixture.h"

// The file starts with a creation line, then each entry follows as a newline, a UTC timestamp,
// another newline and the text. A second append keeps the earlier bytes as a prefix and adds only
// its own entry.
TEST(Delegate, LogStartsWithAHeaderAndAppendsEntries) {
  ScratchFolder documents;
  const DiagnosticLog log(documents.path());
  log.append("x");
  const std::string date = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000)";
  const std::string first = readFile(documents / "ypk.log");
  EXPECT_TRUE(std::regex_match(
      first, std::regex("Yonder by log file created " + date + "\n\n\n" + date + "\nx")))
      << first;
  log.append("second\nline");
  const std::string second = readFile(documents / "ypk.log");
  EXPECT_EQ(second.substr(0, first.size()), first);
  EXPECT_TRUE(
      std::regex_match(second.substr(first.size()), std::regex("\n" + date + "\nsecond\nline")))
      << second;
}

TEST(Delegate, LogGoesToTheSharedStoresDocuments) {
  ScratchFolder home;
  // YPK_HOME and YPK_BUNDLE_DIR decide where the shared store keeps its documents and bundle, and
  // the static log writes there.
  setenv("YPK_HOME", home.path().c_str(), 1);
  setenv("YPK_BUNDLE_DIR", fixturesFolder().c_str(), 1);
  YPK2AppDelegate::log("hello");
  const std::string text =
      readFile(DataManager::sharedInstance().applicationDocumentsPath() / "ypk.log");
  EXPECT_EQ(text.rfind("Yonder by log file created ", 0), 0u) << text;
  // The last six characters are the newline and "hello", so the entry ends the file.
  EXPECT_EQ(text.substr(text.size() - 6), "\nhello");
}

TEST(Delegate, ReportErrorShowsOneAlertWithOK) {
  auto& presenter = platform::AlertPresenter::shared();
  // Clears alerts left by earlier tests so exactly one new alert can be counted.
  presenter.dismissAll();
  // With no error object the alert has a title only: no message, and a single OK button.
  YPK2AppDelegate::reportError(std::nullopt, "T");
  const auto alerts = presenter.dismissAll();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "T");
  EXPECT_FALSE(alerts[0].message);
  EXPECT_EQ(alerts[0].buttonTitles, (std::vector<std::string>{"OK"}));
}

TEST(Delegate, SkipBackupMarksTheTreeButNotWhatLinksPointTo) {
  ScratchFolder scratch;
  const auto folder = scratch / "F";
  std::filesystem::create_directories(folder / "a");
  std::ofstream(folder / "a/b.txt") << "b";
  std::ofstream(scratch / "outside.txt") << "o";
  std::filesystem::create_symlink(scratch / "outside.txt", folder / "link");
  // Writing a probe attribute detects file systems without user attributes, where the test can
  // only be skipped.
  if (!platform::setExtendedAttribute(scratch / "outside.txt", "user.probe", {0}) &&
      errno == ENOTSUP) {
    GTEST_SKIP() << "the file system of " << scratch.path() << " has no user attributes";
  }
  // Marks the folder, its subfolder and its file with the byte 1. The symbolic link's target,
  // which lies outside the folder, stays unmarked.
  YPK2AppDelegate::addSkipBackupAttributeToFolder(folder);
  const std::vector<std::uint8_t> marked{1};
  for (const auto& path : {folder, folder / "a", folder / "a/b.txt"}) {
    EXPECT_EQ(platform::extendedAttribute(path, "user.com.apple.MobileBackup"), marked) << path;
  }
  EXPECT_TRUE(
      platform::extendedAttribute(scratch / "outside.txt", "user.com.apple.MobileBackup").empty());
  // A folder that does not exist is ignored without failing.
  YPK2AppDelegate::addSkipBackupAttributeToFolder(scratch / "missing");  // ignored
}

// At 320x568 the status bar takes 20 points (568 - 20 = 548, origin y 20), and the tab bar takes
// 49 (568 - 49 = 519, or 499 with the status bar). All three flags remove 113 points, leaving 455.
// A height of 568 is the first "4.0-inch" size and 667 the first "4.7-inch" one, while 480 passes
// neither check.
TEST(Delegate, ScreenGeometry) {
  auto& screen = platform::Screen::main();
  screen.setBoundsSize({320, 568});
  EXPECT_EQ(sizeForContentMinusStatusBar(screen, true, true, true), (platform::Size{320, 455}));
  EXPECT_EQ(sizeForContentMinusStatusBar(screen, false, false, false), (platform::Size{320, 568}));
  EXPECT_EQ(boundsForContentMinusStatusBar(screen, true, false, false),
            (platform::Rect{{0, 0}, {320, 548}}));
  EXPECT_EQ(frameForContentWithStatusBar(screen), (platform::Rect{{0, 20}, {320, 548}}));
  EXPECT_EQ(onscreenPointForTabBarMinusStatusBar(screen, true), (platform::Point{0, 499}));
  EXPECT_EQ(onscreenPointForTabBarMinusStatusBar(screen, false), (platform::Point{0, 519}));
  EXPECT_EQ(offscreenPointForTabBar(screen), (platform::Point{0, 568}));
  EXPECT_TRUE(screenIs40InchOrMore(screen));
  EXPECT_FALSE(screenIs47InchOrMore(screen));
  screen.setBoundsSize({375, 667});
  EXPECT_TRUE(screenIs40InchOrMore(screen));
  EXPECT_TRUE(screenIs47InchOrMore(screen));
  screen.setBoundsSize({320, 480});
  EXPECT_FALSE(screenIs40InchOrMore(screen));
  EXPECT_FALSE(screenIs47InchOrMore(screen));

  auto& device = platform::Device::current();
  // The default device version passes. "7.1" fails while "10" passes, so versions compare as
  // numbers, not text.
  EXPECT_TRUE(runsiOS8OrGreater(device));
  device.setSystemVersion("7.1");
  EXPECT_FALSE(runsiOS8OrGreater(device));
  device.setSystemVersion("10");
  EXPECT_TRUE(runsiOS8OrGreater(device));
}
