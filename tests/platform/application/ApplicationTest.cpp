/*
 * Drives an Application through launch, activation, background, foreground, memory warning, URL
 * opening and termination with a recording delegate. It checks that each event reaches the
 * delegate before its notification is posted and leaves the expected state. Background tasks
 * either end one by one or have their expiry handlers run. The idle timer and network activity
 * indicator flags can be read back. The orientation notification fires only on real changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application/Application.h"
#include "platform/notifications/NotificationCenter.h"

namespace platform {
namespace {

class RecordingDelegate final : public ApplicationDelegate {
 public:
  // Returns launchAnswer so a test can check that finishLaunching passes the delegate's answer
  // through.
  bool applicationDidFinishLaunching(Application&) override {
    events.push_back("launch");
    return launchAnswer;
  }
  void applicationWillResignActive(Application&) override { events.push_back("resign"); }
  void applicationDidEnterBackground(Application& application) override {
    // Records the state at the moment the delegate is told, showing the state was set first.
    events.push_back("background");
    stateSeen = application.state();
  }
  void applicationDidBecomeActive(Application&) override { events.push_back("active"); }
  void applicationWillEnterForeground(Application&) override { events.push_back("foreground"); }
  void applicationDidReceiveMemoryWarning(Application&) override { events.push_back("memory"); }
  void applicationWillTerminate(Application&) override { events.push_back("terminate"); }
  bool applicationOpenUrl(Application&, const std::string& url,
                          const std::string& source) override {
    events.push_back("open " + url + " from " + source);
    // Accepts only URLs of its own scheme, so openUrl results follow the delegate.
    return url.starts_with("yonderpicks:");
  }

  std::vector<std::string> events;
  bool launchAnswer = true;
  // Starts at Active so a Background reading can only come from enterBackground.
  ApplicationState stateSeen = ApplicationState::Active;
};

TEST(ApplicationTest, LifecycleEventsReachTheDelegateInOrder) {
  Application application;
  // Without a delegate, launching still succeeds while opening a URL is declined.
  EXPECT_TRUE(application.finishLaunching());  // no delegate yet
  EXPECT_FALSE(application.openUrl("yonderpicks://listofcities", "x"));

  RecordingDelegate delegate;
  application.setDelegate(&delegate);
  EXPECT_TRUE(application.finishLaunching());
  delegate.launchAnswer = false;
  EXPECT_FALSE(application.finishLaunching());
  application.becomeActive();
  EXPECT_EQ(application.state(), ApplicationState::Active);
  application.resignActive();
  EXPECT_EQ(application.state(), ApplicationState::Inactive);
  application.enterBackground();
  EXPECT_EQ(delegate.stateSeen, ApplicationState::Background);
  // The source text reaches the delegate unchanged; an empty one shows as a trailing "from ".
  EXPECT_TRUE(application.openUrl("yonderpicks://listofcities", "com.example.mail"));
  EXPECT_FALSE(application.openUrl("other://x", ""));
  application.terminate();

  EXPECT_EQ(delegate.events,
            (std::vector<std::string>{"launch", "launch", "active", "resign", "background",
                                      "open yonderpicks://listofcities from com.example.mail",
                                      "open other://x from ", "terminate"}));
  application.setDelegate(nullptr);
  application.becomeActive();
  // The eight recorded events stay eight, since nothing reaches the delegate after it is cleared.
  EXPECT_EQ(delegate.events.size(), 8u);
}

TEST(ApplicationTest, BackgroundTaskExpiryRunsHandlersOfRunningTasksOnly) {
  Application application;
  std::vector<int> expired;
  const auto first = application.beginBackgroundTask([&] { expired.push_back(1); });
  // The handler captures second by reference, so it must exist before the task starts, and it
  // holds the real id by the time expiry runs the handler.
  Application::BackgroundTaskId second = Application::kInvalidBackgroundTask;
  second = application.beginBackgroundTask([&] {
    expired.push_back(2);
    application.endBackgroundTask(second);  // the handler ends its own task
  });
  const auto third = application.beginBackgroundTask([&] { expired.push_back(3); });
  EXPECT_NE(first, Application::kInvalidBackgroundTask);
  EXPECT_NE(first, second);
  EXPECT_EQ(application.backgroundTaskCount(), 3u);

  application.endBackgroundTask(third);
  application.endBackgroundTask(third);  // ending twice is harmless
  application.endBackgroundTask(Application::kInvalidBackgroundTask);
  // Only the first two handlers run, in start order, since third was already ended. Expiry does
  // not end tasks on its own: first stays running, and second ends only because its handler ended
  // it.
  application.expireBackgroundTasks();

  EXPECT_EQ(expired, (std::vector<int>{1, 2}));
  EXPECT_TRUE(application.isBackgroundTaskRunning(first));
  EXPECT_FALSE(application.isBackgroundTaskRunning(second));
  EXPECT_EQ(application.backgroundTaskCount(), 1u);
}

TEST(ApplicationTest, IdleTimerAndActivityIndicatorStatesCanBeRead) {
  Application application;
  EXPECT_FALSE(application.isIdleTimerDisabled());
  EXPECT_FALSE(application.isNetworkActivityIndicatorVisible());
  application.setIdleTimerDisabled(true);
  application.setNetworkActivityIndicatorVisible(true);
  EXPECT_TRUE(application.isIdleTimerDisabled());
  EXPECT_TRUE(application.isNetworkActivityIndicatorVisible());
  application.setNetworkActivityIndicatorVisible(false);
  EXPECT_FALSE(application.isNetworkActivityIndicatorVisible());
}

TEST(ApplicationTest, TerminationTellsTheDelegateThenPostsTheNotification) {
  Application application;
  RecordingDelegate delegate;
  application.setDelegate(&delegate);
  std::vector<std::string> order;
  auto token = NotificationCenter::defaultCenter().addObserver(
      "ApplicationWillTerminateNotification", [&](const Notification& notification) {
        // If the notification came before the delegate, no events would be recorded yet.
        order.push_back(delegate.events.empty() ? "notification first" : "notification");
        EXPECT_EQ(notification.sender, nullptr);
      });
  application.terminate();
  EXPECT_EQ(delegate.events, std::vector<std::string>{"terminate"});
  EXPECT_EQ(order, std::vector<std::string>{"notification"});
}

TEST(ApplicationTest, StatusBarOrientationIsPortraitUntilSet) {
  Application application;
  EXPECT_EQ(application.statusBarOrientation(), 1);
  application.setStatusBarOrientation(3);
  EXPECT_EQ(application.statusBarOrientation(), 3);
}

TEST(ApplicationTest, EachEventPostsItsNotificationAfterTheDelegateWasTold) {
  Application application;
  RecordingDelegate delegate;
  application.setDelegate(&delegate);
  struct Case {
    const char* name;
    // Pointer to the Application member that raises the event.
    void (Application::*event)();
    const char* delegateEvent;
    ApplicationState state;
  };
  const Case cases[] = {
      {"ApplicationDidBecomeActiveNotification", &Application::becomeActive, "active",
       ApplicationState::Active},
      {"ApplicationWillResignActiveNotification", &Application::resignActive, "resign",
       ApplicationState::Inactive},
      {"ApplicationDidEnterBackgroundNotification", &Application::enterBackground, "background",
       ApplicationState::Background},
      {"ApplicationWillEnterForegroundNotification", &Application::enterForeground, "foreground",
       ApplicationState::Inactive},
      {"ApplicationDidReceiveMemoryWarningNotification", &Application::receiveMemoryWarning,
       "memory", ApplicationState::Inactive},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    auto token = NotificationCenter::defaultCenter().addObserver(c.name, [&](const Notification&) {
      // The delegate's latest event at the moment of posting shows it was told before the
      // notification.
      seen.push_back(delegate.events.empty() ? "" : delegate.events.back());
    });
    (application.*c.event)();
    EXPECT_EQ(seen, std::vector<std::string>{c.delegateEvent}) << c.name;
    // State carries over between cases. The memory warning follows enterForeground, so Inactive is
    // expected, which shows the warning leaves the state unchanged.
    EXPECT_EQ(application.state(), c.state) << c.name;
  }
  // Without a delegate the notifications still go out.
  application.setDelegate(nullptr);
  int posted = 0;
  auto token = NotificationCenter::defaultCenter().addObserver(
      "ApplicationDidReceiveMemoryWarningNotification", [&](const Notification&) { ++posted; });
  application.receiveMemoryWarning();
  EXPECT_EQ(posted, 1);
}

TEST(ApplicationTest, AnOrientationChangeIsPostedOncePerChange) {
  Application application;
  std::vector<int> seen;
  auto token = NotificationCenter::defaultCenter().addObserver(
      "ApplicationDidChangeStatusBarOrientationNotification",
      [&](const Notification&) { seen.push_back(application.statusBarOrientation()); });
  application.setStatusBarOrientation(1);
  application.setStatusBarOrientation(3);
  application.setStatusBarOrientation(3);
  application.setStatusBarOrientation(2);
  // Setting 1, the starting value, and repeating 3 post nothing.
  EXPECT_EQ(seen, (std::vector<int>{3, 2}));
}

}  // namespace
}  // namespace platform
