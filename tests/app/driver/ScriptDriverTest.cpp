/*
 * Drives action scripts headless against a 320 by 480 window holding a touch-recording view and
 * two hidden views, one sharing its identifier. Each test parses a script, runs it through
 * ScriptDriver with HeadlessScriptInput over the window, and checks where touches landed, the exit
 * code, the error text and the files left in a folder. The folder holds transcript.txt and
 * screenshots and is named by process id and test name.
 */
#include "app/driver/ScriptDriver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <variant>

#include "app/driver/HeadlessScriptInput.h"
#include "app/driver/ScriptParser.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Touch.h"
#include "platform/ui/toolkit/View.h"
#include "platform/ui/toolkit/Window.h"

namespace {

namespace fs = std::filesystem;

// A view that keeps where touches began on it, in its own points.
class TouchTarget : public platform::View {
 public:
  using platform::View::View;
  // Records each touch in the view's own coordinates, so tests can check where inside the view the
  // tap landed, whatever the view's frame.
  void touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent&) override {
    for (const auto& touch : touches) {
      landed.push_back(touch->locationInView(this));
    }
  }
  std::vector<platform::Point> landed;
};

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Scripts run headless against a small window of identified views.
class ScriptDriverTest : public ::testing::Test {
 protected:
  // The main loop is bound to this thread before any window or view is made.
  void SetUp() override {
    platform::MainLoop::bindToCurrentThread();
    folder_ = fs::temp_directory_path() /
              ("script-driver-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing leftovers from an earlier run lets tests assert that a file exists or not.
    fs::remove_all(folder_);
    window_ = std::make_shared<platform::Window>(platform::Rect{{0, 0}, {320, 480}});
    window_->makeKeyAndVisible();
    // Half of it lies below the window's bottom edge.
    target_ = std::make_shared<TouchTarget>(platform::Rect{{40, 440}, {80, 80}});
    target_->setIdentifier("target");
    window_->addSubview(target_);
    // Added after target_, so it sits in front with the same identifier; being hidden, tap-id must
    // pass over it to reach target_.
    auto hidden = std::make_shared<TouchTarget>(platform::Rect{{40, 440}, {80, 80}});
    hidden->setIdentifier("target");
    hidden->setHidden(true);
    window_->addSubview(hidden);
    auto closed = std::make_shared<TouchTarget>(platform::Rect{{200, 100}, {40, 40}});
    closed->setIdentifier("closed");
    closed->setHidden(true);
    window_->addSubview(closed);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Parsing must succeed; the driver's return value is the exit code, 0 on success and 1 on a
  // failed action in these tests, and errors_ is cleared first so it holds only this run's
  // messages.
  int run(const std::string& script) {
    auto parsed = ScriptParser::parse(script);
    EXPECT_TRUE(std::holds_alternative<std::vector<ScriptAction>>(parsed));
    ScriptDriver driver(std::get<std::vector<ScriptAction>>(std::move(parsed)), folder_);
    HeadlessScriptInput input(*window_, 1);
    errors_.str({});
    return driver.run(input, errors_);
  }

  fs::path folder_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<TouchTarget> target_;
  std::ostringstream errors_;
};

// target_ spans y 440 to 520 but the window ends at 480, so its visible part is 40 high; the
// middle of that is (80, 460) in the window, which is (40, 20) in the view.
TEST_F(ScriptDriverTest, TapIdTapsTheMiddleOfWhatIsSeenOfTheFrontmostVisibleView) {
  ASSERT_EQ(run("tap-id target\n"), 0) << errors_.str();
  ASSERT_EQ(target_->landed.size(), 1u);
  EXPECT_EQ(target_->landed[0].x, 40);
  EXPECT_EQ(target_->landed[0].y, 20);
  EXPECT_EQ(readText(folder_ / "transcript.txt"), "ok 1 tap-id target\n");
}

TEST_F(ScriptDriverTest, WhatCannotBeTappedFailsWithAPictureAndTheReason) {
  struct Case {
    const char* script;
    const char* reason;
  };
  const Case cases[] = {
      {"tap-id nowhere\n", "no visible view with identifier \"nowhere\""},
      {"tap-id closed\n", "no visible view with identifier \"closed\""},
      {"tap-pin \"Stars n Bars\"\n", "no map screen on screen"},
  };
  // The folder is cleared per case so failure.png and transcript.txt come from this case alone.
  for (const auto& c : cases) {
    fs::remove_all(folder_);
    EXPECT_EQ(run(std::string("settle\n") + c.script + "screenshot after.png\n"), 1) << c.script;
    EXPECT_NE(errors_.str().find("line 2: "), std::string::npos) << errors_.str();
    EXPECT_NE(errors_.str().find(c.reason), std::string::npos) << errors_.str();
    EXPECT_TRUE(fs::exists(folder_ / "failure.png")) << c.script;
    EXPECT_FALSE(fs::exists(folder_ / "after.png")) << c.script;
    EXPECT_NE(readText(folder_ / "transcript.txt").find("failed 2 "), std::string::npos);
  }
  EXPECT_TRUE(target_->landed.empty());
}

}  // namespace
