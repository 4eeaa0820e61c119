/*
 * Tests the app delegate's launch and lifecycle on top of the service fixture: a recording screens
 * object and a recording analytics sink capture what the delegate does, while a keychain under the
 * scratch folder and a client factory supply its environment. SetUp builds the delegate and runs
 * awakeFromNib before any test body, and TearDown destroys the delegate before the client it may
 * hold, then clears the locale override and the test clock. The tests cover the order of the
 * launch steps, when a stored picker login is checked, kept or dropped, guide visit timing,
 * location and unit notifications, saved state, URL handling, background tasks and clearing the
 * defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/core/YPKScreens.h"
#include "app/core/YPKShareConfigurator.h"
#include "app/service/XMLParser.h"
#include "app/service/YPKAPI.h"
#include "platform/analytics/AnalyticsSink.h"
#include "platform/crashreport/CrashReporter.h"
#include "platform/keychain/Keychain.h"
#include "platform/locale/MeasurementSystem.h"
#include "platform/sharing/Sharing.h"
#include "platform/sharing/SocialNetworkSharer.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"
#include "tests/app/service/ServiceFixture.h"

using namespace std::chrono_literals;

namespace {

// Records each screen call as a string in steps so tests can compare whole sequences;
// selectedTabIndex always answers 3, which is the tab EnteringTheBackgroundKeepsTheState expects
// to find saved as currentTab.
class RecordingScreens : public YPKScreens {
 public:
  // The index is part of the step, so a stored currentTab of 2 shows up as "restore 2".
  void restoreTabIndex(long index) override { steps.push_back("restore " + std::to_string(index)); }
  void assembleWindow() override { steps.push_back("window"); }
  void showListOfCities() override { steps.push_back("cities"); }
  void applyAppearance() override { steps.push_back("appearance"); }
  long selectedTabIndex() const override { return 3; }
  std::vector<std::string> steps;
};

class AppDelegateLifecycleTest : public ServiceFixture {
 protected:
  // The sink is installed before the delegate exists, so events from its construction and
  // awakeFromNib are recorded too. The client factory makes the YPKAPI only on its first call and
  // keeps it in launchedApi, which lets tests check that the launch asked for a client and compare
  // it with the versioning manager's delegate.
  void SetUp() override {
    ServiceFixture::SetUp();
    sink = std::make_shared<platform::RecordingAnalyticsSink>();
    platform::Analytics::shared().setSink(sink);
    keychain = std::make_unique<platform::Keychain>(scratch / "keychain/keychain.plist");
    delegate = std::make_unique<YPK2AppDelegate>(
        YPK2AppDelegate::Environment{*store, *defaults, *keychain,
                                     [this]() -> YPKAPI& {
                                       if (launchedApi == nullptr) {
                                         launchedApi = std::make_unique<YPKAPI>(*store, client);
                                       }
                                       return *launchedApi;
                                     },
                                     "2.0"});
    delegate->setScreens(&screens);
    // Metric units are forced on for every test, so UnitChangeWhileAwayIsPostedOnce sees a real
    // change when it switches them off.
    platform::setLocaleUsesMetricSystemForTesting(true);
    delegate->awakeFromNib();
  }

  void TearDown() override {
    // The delegate goes first because the factory handed it a reference into launchedApi, and
    // because the screens member it points at is destroyed before the delegate member would be.
    delegate.reset();
    launchedApi.reset();
    platform::setLocaleUsesMetricSystemForTesting(std::nullopt);
    platform::WallClock::resetForTesting();
    ServiceFixture::TearDown();
  }

  // A login entered for the guide service configured now.
  void storeLogin() {
    // The login host saved with the email is the one configured now, so checkPickerLogin will send
    // this password; the password is kept in the keychain under the email.
    delegate->savePickerLogin("anna@example.org", YPKAPI::loginHost());
    keychain->setPassword(kPickerLoginService, "anna@example.org", "secret");
  }

  // Screen views become "view <screen name>" and other hits keep their action, so one list shows
  // both kinds in the order they were sent.
  std::vector<std::string> eventActions() const {
    std::vector<std::string> actions;
    for (const auto& hit : sink->hits()) {
      actions.push_back(hit.kind == platform::AnalyticsHitKind::ScreenView
                            ? "view " + hit.screenName
                            : hit.action);
    }
    return actions;
  }

  // The main bundle with the map kit's resources, which the launch starts.
  KitBundleFixture kitBundle;
  std::shared_ptr<platform::RecordingAnalyticsSink> sink;
  std::unique_ptr<platform::Keychain> keychain;
  std::unique_ptr<YPKAPI> launchedApi;
  std::unique_ptr<YPK2AppDelegate> delegate;
  RecordingScreens screens;
  platform::Application application;
};

// firstRun is an older version and currentTab is 2, so the launch restores tab 2 before building
// the window and the stored login is checked against the guide answering true.
TEST_F(AppDelegateLifecycleTest, LaunchStartsEverythingInOrder) {
  defaults->set("firstRun", "1.0");
  defaults->set("currentTab", std::int64_t{2});
  storeLogin();
  guide.on("POST", "/app/validateuser.json")
      .always(answer(R"({"login": true})", "application/json"));
  const std::size_t flushesBefore = platform::Sharing::shared().flushCount();

  EXPECT_EQ(YPK2AppDelegate::appDelegate(), delegate.get());
  EXPECT_TRUE(delegate->applicationDidFinishLaunching(application));
  EXPECT_EQ(screens.steps, (std::vector<std::string>{"restore 2", "window", "cities", "appearance"}));
  EXPECT_TRUE(delegate->locationManager().isUpdating());
  EXPECT_TRUE(TSMapsService::sharedInstance().isStarted());
  ASSERT_NE(launchedApi, nullptr);
  EXPECT_EQ(TSMapsService::sharedInstance().mapsVersioningManager()->delegate(), launchedApi.get());
  EXPECT_EQ(platform::Sharing::shared().configuration()->socialNetworkApplicationId(),
            "903528416072598");
  // The launch sends the sharing queue exactly once.
  EXPECT_EQ(platform::Sharing::shared().flushCount(), flushesBefore + 1);
  EXPECT_EQ(delegate->tracker()->dispatchInterval().count(), 30.0);
  EXPECT_TRUE(platform::CrashReporter::shared().isStarted());

  // The login check is asynchronous; pumping until it is valid then lets the test count exactly
  // one request.
  ASSERT_TRUE(pumpUntil([&] { return delegate->validPickerLogin(); }));
  EXPECT_EQ(guide.hits("/app/validateuser.json", "POST"), 1u);
  delegate->tracker()->dispatch();
  EXPECT_EQ(eventActions(), (std::vector<std::string>{"App started", "view Test Screen"}));
}

// Steps 8 to 14 of the launch, seen from the calls the launch makes into the service
// client and the catalog loader: at each call, the steps done so far are a prefix of
// kit start, client registered with the versioning manager, sharing queue sent, tracker
// made, crash reporter started; the login check asks the client between registration
// and sharing, and the catalog loader is asked last, once all are done.
TEST_F(AppDelegateLifecycleTest, TheLaunchStepsAfterTheWindowRunInOrder) {
  storeLogin();
  guide.on("POST", "/app/validateuser.json")
      .always(answer(R"({"login": true})", "application/json"));
  const std::size_t flushesBefore = platform::Sharing::shared().flushCount();
  std::unique_ptr<YPKAPI> api;
  // With no catalog address, the loader has nothing to fetch, so asking for it only records a
  // sample.
  XMLParser loader(*store, *defaults);
  loader.setCatalogAddressSource([] { return std::optional<std::string>(); });
  // The delegate below uses the client and loader of this test: it goes first.
  struct DelegateGoesFirst {
    std::unique_ptr<YPK2AppDelegate>& delegate;
    ~DelegateGoesFirst() { delegate.reset(); }
  } delegateGoesFirst{delegate};
  struct Sample {
    const char* asked;
    // The flags follow the launch order, so the number of leading trues is how far the launch has
    // come.
    std::vector<bool> done;  // kit, registered, shared, tracker, crash reporter
  };
  std::vector<Sample> samples;
  // Stays null until the delegate is made, so a sample taken during construction reports no
  // tracker.
  YPK2AppDelegate* launching = nullptr;
  const auto sample = [&](const char* asked) {
    const auto versions = TSMapsService::sharedInstance().mapsVersioningManager();
    samples.push_back(
        {asked,
         {TSMapsService::sharedInstance().isStarted(),
          versions != nullptr && api != nullptr && versions->delegate() == api.get(),
          platform::Sharing::shared().flushCount() > flushesBefore,
          launching != nullptr && launching->tracker() != nullptr,
          platform::CrashReporter::shared().isStarted()}});
  };
  // The fixture's delegate is dropped before the sampling one is made and launched.
  delegate.reset();
  delegate = std::make_unique<YPK2AppDelegate>(YPK2AppDelegate::Environment{
      *store, *defaults, *keychain,
      [&]() -> YPKAPI& {
        sample("client");
        if (api == nullptr) {
          api = std::make_unique<YPKAPI>(*store, client);
        }
        return *api;
      },
      "2.0",
      [&]() -> XMLParser& {
        sample("loader");
        return loader;
      }});
  launching = delegate.get();
  delegate->setScreens(&screens);
  delegate->awakeFromNib();
  ASSERT_TRUE(delegate->applicationDidFinishLaunching(application));

  ASSERT_FALSE(samples.empty());
  std::size_t reached = 0;
  bool sawOnlyTheKit = false;
  bool sawRegisteredBeforeSharing = false;
  // For each sample, prefix is the index of the first false; for example {true, true, false,
  // false, false} gives 2, and no true may follow it. Across samples the prefix may never shrink.
  for (const Sample& s : samples) {
    const auto prefix = static_cast<std::size_t>(
        std::find(s.done.begin(), s.done.end(), false) - s.done.begin());
    EXPECT_EQ(std::count(s.done.begin() + static_cast<std::ptrdiff_t>(prefix), s.done.end(), true), 0)
        << "a later step ran before an earlier one (" << s.asked << ")";
    EXPECT_GE(prefix, reached) << s.asked;
    reached = std::max(reached, prefix);
    // A client request seen with only the kit started (prefix 1) shows the client is made after
    // the kit starts.
    sawOnlyTheKit = sawOnlyTheKit || (std::string(s.asked) == "client" && prefix == 1);
    // A client request at prefix 2, registered but not yet shared, is the login check falling
    // between registration and sharing.
    sawRegisteredBeforeSharing =
        sawRegisteredBeforeSharing || (std::string(s.asked) == "client" && prefix == 2);
  }
  EXPECT_TRUE(sawOnlyTheKit) << "the client is made after the kit started";
  EXPECT_TRUE(sawRegisteredBeforeSharing) << "the login check comes before sharing";
  const auto firstLoader = std::find_if(samples.begin(), samples.end(), [](const Sample& s) {
    return std::string(s.asked) == "loader";
  });
  ASSERT_NE(firstLoader, samples.end());
  // When the loader is first asked for, all five earlier steps are done.
  EXPECT_EQ(firstLoader->done, std::vector<bool>(5, true));
}

// Only the email and host are saved, with no password and no currentTab, so the launch has no tab
// to restore and no login to send.
TEST_F(AppDelegateLifecycleTest, FirstLaunchWithoutAStoredPasswordRestoresNothingAndAsksNothing) {
  delegate->savePickerLogin("anna@example.org", YPKAPI::loginHost());
  delegate->applicationDidFinishLaunching(application);
  EXPECT_EQ(screens.steps, (std::vector<std::string>{"window", "cities", "appearance"}));
  // Gives any asynchronous login check time to run before checking that no request went out.
  platform::MainLoop::runFor(100ms);
  EXPECT_TRUE(guide.requests().empty());
  EXPECT_FALSE(delegate->validPickerLogin());
}

TEST_F(AppDelegateLifecycleTest, RefusedStoredLoginIsClearedWithOneAlert) {
  storeLogin();
  // A refused answer makes the delegate clear the email, show one alert and delete the keychain
  // password.
  guide.on("POST", "/app/validateuser.json")
      .always(answer(R"({"login": false, "error": {"id": 10302}})", "application/json"));
  delegate->checkPickerLogin();
  ASSERT_TRUE(pumpUntil([&] { return !delegate->pickerLoginEmail().has_value(); }));
  const auto alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Login error");
  EXPECT_EQ(alerts[0].message,
            "Incorrect email or password. Try to re-enter your email and password or contact "
            "Yonder Picks if you are a picker.");
  EXPECT_EQ(keychain->password(kPickerLoginService, "anna@example.org"), std::nullopt);
}

TEST_F(AppDelegateLifecycleTest, NetworkFailureKeepsTheStoredLogin) {
  storeLogin();
  // The guide answers 503 with an empty body, a transport failure rather than a refusal.
  guide.on("POST", "/app/validateuser.json").always(answer("", "text/plain", 503));
  delegate->checkPickerLogin();
  // Waits for the one request and then 200 ms more, so any reaction to the failure has time to
  // appear before the login is checked.
  platform::MainLoop::runUntil([&] { return guide.hits("/app/validateuser.json") == 1; }, 10s);
  platform::MainLoop::runFor(200ms);
  EXPECT_EQ(delegate->pickerLoginEmail(), "anna@example.org");
  EXPECT_TRUE(platform::AlertPresenter::shared().visibleAlerts().empty());
}

// The guide service moved (the recording stand-in below is the new host): the launch
// sends the password nowhere, forgets the login and asks for a new one.
TEST_F(AppDelegateLifecycleTest, AfterTheGuideHostChangedTheKeptPasswordIsNotSent) {
  storeLogin();
  // The configured guide root is pointed at this second server while the stored login host still
  // names the first, so the two no longer match.
  standin::Server moved;
  moved.on("POST", "/app/validateuser.json")
      .always(answer(R"({"login": true})", "application/json"));
  // Both servers would accept the login, so zero hits on each shows the password was held back,
  // not refused.
  guide.on("POST", "/app/validateuser.json")
      .always(answer(R"({"login": true})", "application/json"));
  ApplicationSettings settings = ApplicationSettings::current();
  settings.guideServiceRoot = moved.baseUrl() + "/";
  ApplicationSettings::install(settings);

  ASSERT_TRUE(delegate->applicationDidFinishLaunching(application));
  ASSERT_TRUE(
      pumpUntil([] { return !platform::AlertPresenter::shared().visibleAlerts().empty(); }));
  platform::MainLoop::runFor(200ms);
  EXPECT_EQ(moved.hits("/app/validateuser.json"), 0u);
  EXPECT_EQ(guide.hits("/app/validateuser.json"), 0u);
  const auto alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Login needed");
  EXPECT_FALSE(delegate->validPickerLogin());
  EXPECT_EQ(delegate->pickerLoginEmail(), std::nullopt);
  EXPECT_EQ(delegate->pickerLoginHost(), std::nullopt);
  EXPECT_EQ(keychain->password(kPickerLoginService, "anna@example.org"), std::nullopt);
  // The log names the kept host and the configured one, and must never contain the password.
  const std::string log =
      readFile(DataManager::sharedInstance().applicationDocumentsPath() / "ypk.log");
  EXPECT_NE(log.find("kept for " + guide.baseUrl() + " was not sent to " + moved.baseUrl()),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("secret"), std::string::npos);
}

// Kept hosts that are not the configured one, exactly as compared: none (kept by a
// version that kept no host), another port, another name of this machine, another scheme.
TEST_F(AppDelegateLifecycleTest, AKeptLoginGoesOnlyToTheHostItWasEnteredFor) {
  guide.on("POST", "/app/validateuser.json")
      .always(answer(R"({"login": true})", "application/json"));
  const std::string port = std::to_string(guide.port());
  for (const std::optional<std::string>& kept :
       {std::optional<std::string>(), std::optional<std::string>("http://127.0.0.1:1"),
        std::optional<std::string>("http://localhost:" + port),
        std::optional<std::string>("https://127.0.0.1:" + port)}) {
    SCOPED_TRACE(kept.value_or("no host"));
    // Clearing alerts first lets each pass count only the alert its own check raised.
    platform::AlertPresenter::shared().dismissAll();
    defaults->set("pickerLoginEmail", "anna@example.org");
    // With no kept host, pickerLoginHost is left unset, as a login saved without a host would be.
    if (kept) {
      defaults->set("pickerLoginHost", *kept);
    }
    keychain->setPassword(kPickerLoginService, "anna@example.org", "secret");
    delegate->checkPickerLogin();
    platform::MainLoop::runFor(100ms);
    EXPECT_EQ(platform::AlertPresenter::shared().visibleAlerts().size(), 1u);
    EXPECT_FALSE(delegate->pickerLoginEmail().has_value());
    EXPECT_FALSE(keychain->password(kPickerLoginService, "anna@example.org").has_value());
  }
  // None of the four mismatched logins reached the guide.
  EXPECT_EQ(guide.hits("/app/validateuser.json"), 0u);
  // The host it was entered for gets it.
  platform::AlertPresenter::shared().dismissAll();
  // storeLogin saves the configured host, so this check sends the password once and raises no
  // alert.
  storeLogin();
  delegate->checkPickerLogin();
  ASSERT_TRUE(pumpUntil([&] { return delegate->validPickerLogin(); }));
  EXPECT_EQ(guide.hits("/app/validateuser.json"), 1u);
  EXPECT_TRUE(platform::AlertPresenter::shared().visibleAlerts().empty());
}

TEST_F(AppDelegateLifecycleTest, GuideVisitsAreTimedInTenthsOfAMinute) {
  delegate->applicationDidFinishLaunching(application);
  // The test clock starts at a fixed time so visit lengths depend only on the advances below.
  platform::WallClock::setForTesting(platform::WallClock::TimePoint(1000s));
  // 95 s is 1.58 minutes and is recorded as 1.5, so the value is cut down to tenths, not rounded;
  // 5 s gives 0.0.
  for (const auto length : {95s, 5s}) {
    delegate->trackOpenGuide("Monaco");
    platform::WallClock::advanceForTesting(length);
    delegate->trackCloseGuide("Monaco");
  }
  // A close with no open guide adds no hit, since only two values are expected.
  delegate->trackCloseGuide("Monaco");  // no open guide
  // Entering the background comes before dispatch here, so the visit events are among the hits the
  // dispatch sends.
  delegate->applicationDidEnterBackground(application);
  delegate->tracker()->dispatch();
  std::vector<double> closed;
  for (const auto& hit : sink->hits()) {
    if (hit.action == "Guide closed") {
      EXPECT_EQ(hit.label, "Monaco");
      closed.push_back(hit.value.value_or(-1));
    }
  }
  EXPECT_EQ(closed, (std::vector<double>{1.5, 0.0}));
}

TEST_F(AppDelegateLifecycleTest, LocationUpdatesCarryBothFixesFromTheSecond) {
  std::vector<platform::UserInfo> updates;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "LOCATION_DIDUPDATE",
      [&](const platform::Notification& n) { updates.push_back(n.userInfo); });
  auto& manager = delegate->locationManager();
  manager.startUpdatingLocation();
  // The first fix has no earlier one, so its notification carries empty user info.
  manager.deliverFix({43.73, 7.42});
  ASSERT_TRUE(pumpUntil([&] { return updates.size() == 1; }));
  EXPECT_TRUE(updates[0].empty());
  // From the second fix on, the notification carries both fixes and the delegate keeps the earlier
  // one as previousLocation.
  manager.deliverFix({43.74, 7.43});
  ASSERT_TRUE(pumpUntil([&] { return updates.size() == 2; }));
  EXPECT_EQ(std::any_cast<platform::Location>(updates[1].at("previousLocation")),
            (platform::Location{43.73, 7.42}));
  EXPECT_EQ(std::any_cast<platform::Location>(updates[1].at("currentLocation")),
            (platform::Location{43.74, 7.43}));
  EXPECT_EQ(delegate->previousLocation(), (platform::Location{43.73, 7.42}));
}

TEST_F(AppDelegateLifecycleTest, DeniedLocationRaisesTheAlert) {
  int failures = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "LOCATION_DIDFAIL", [&](const platform::Notification&) { ++failures; });
  auto& manager = delegate->locationManager();
  manager.startUpdatingLocation();
  // Two failures post two notifications but raise only one alert.
  manager.deliverFailure(2);
  manager.deliverFailure(1);
  ASSERT_TRUE(pumpUntil([&] { return failures == 2; }));
  const auto alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Location services unavailable");
}

TEST_F(AppDelegateLifecycleTest, UnitChangeWhileAwayIsPostedOnce) {
  int changes = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "UNITS_DIDCHANGE", [&](const platform::Notification&) { ++changes; });
  delegate->applicationDidEnterBackground(application);
  // Units change while the app is in the background; two activations then post the change only
  // once.
  platform::setLocaleUsesMetricSystemForTesting(false);
  delegate->applicationDidBecomeActive(application);
  delegate->applicationDidBecomeActive(application);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(delegate->useMetricSystem());
}

TEST_F(AppDelegateLifecycleTest, EnteringTheBackgroundKeepsTheState) {
  // firstRun starts true with fresh defaults; entering the background stores the version "2.0" and
  // the selected tab 3.
  EXPECT_TRUE(delegate->firstRun());
  delegate->applicationDidEnterBackground(application);
  // A new UserDefaults reading the same file shows the values were written to disk, not only held
  // in memory.
  platform::UserDefaults reread(defaults->filePath());
  EXPECT_EQ(reread.getString("firstRun"), "2.0");
  EXPECT_EQ(reread.getInteger("currentTab"), 3);
  EXPECT_FALSE(delegate->firstRun());
  EXPECT_FALSE(delegate->updatingAppFirstRun());
}

TEST_F(AppDelegateLifecycleTest, UrlSchemeShowsTheCitiesListOrGoesToTheSharer) {
  struct Case {
    const char* url;
    bool showsCities;
  };
  // Every URL is accepted, but only the app's scheme with the listofcities host shows the cities
  // list.
  for (const Case& c : {Case{"yonderpicks://listofcities", true},
                        Case{"yonderpicks://other", false}, Case{"yonderpicks:", false},
                        Case{"not a url", false}, Case{"http://listofcities", false}}) {
    screens.steps.clear();
    EXPECT_TRUE(delegate->applicationOpenUrl(application, c.url, "com.example")) << c.url;
    EXPECT_EQ(screens.steps.size(), c.showsCities ? 1u : 0u) << c.url;
  }
  // With the share configurator installed, a URL whose scheme holds the same application id the
  // launch test checks goes to the social network sharer.
  platform::Sharing::shared().installConfiguration(std::make_shared<YPKShareConfigurator>());
  const std::size_t before = platform::SocialNetworkSharer::shared().openedUrls().size();
  EXPECT_TRUE(
      delegate->applicationOpenUrl(application, "fb903528416072598://authorize#x", "com.facebook"));
  EXPECT_EQ(platform::SocialNetworkSharer::shared().openedUrls().size(), before + 1);
}

TEST_F(AppDelegateLifecycleTest, BackgroundTaskEndsWhenItsTimeIsUp) {
  delegate->beginBackgroundDownload();
  const auto task = delegate->backgroundTask();
  EXPECT_TRUE(platform::Application::shared().isBackgroundTaskRunning(task));
  // When the background time runs out, the task is ended and the delegate's handle goes back to
  // the invalid value.
  platform::Application::shared().expireBackgroundTasks();
  EXPECT_FALSE(platform::Application::shared().isBackgroundTaskRunning(task));
  EXPECT_EQ(delegate->backgroundTask(), platform::Application::kInvalidBackgroundTask);
}

TEST_F(AppDelegateLifecycleTest, ZeroDefaultsRemovesTheKeysAndExits) {
  // The child starts afresh rather than as a fork of a process with running threads;
  // it finds the parent's settings file through the environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the child the variable is already set, so it reuses the parent's settings file; in the
  // parent it is unset and a scratch file is chosen.
  const char* inherited = std::getenv("YPK_TEST_ZERO_DEFAULTS");
  const std::filesystem::path file = inherited != nullptr ? inherited : scratch / "zero.plist";
  setenv("YPK_TEST_ZERO_DEFAULTS", file.c_str(), 1);
  platform::UserDefaults settings(file);
  for (const char* key : {"firstRun", "currentTab", "DBVersion", "currentCity", "installedCities",
                          "mapsJsonLastUpdate", "pickerLoginEmail", "pickerLoginHost", "other"}) {
    settings.set(key, "x");
  }
  settings.synchronize();
  YPK2AppDelegate resetting(YPK2AppDelegate::Environment{
      *store, settings, *keychain, [this]() -> YPKAPI& { return *api; }, "2.0"});
  // zeroDefaults runs in the child and must exit with code 0; the parent then reads what the child
  // wrote.
  EXPECT_EXIT(resetting.zeroDefaults(), ::testing::ExitedWithCode(0), "");
  unsetenv("YPK_TEST_ZERO_DEFAULTS");
  platform::UserDefaults reread(file);
  EXPECT_FALSE(reread.contains("firstRun"));
  EXPECT_FALSE(reread.contains("pickerLoginEmail"));
  EXPECT_FALSE(reread.contains("pickerLoginHost"));
  EXPECT_FALSE(reread.contains("mapsJsonLastUpdate"));
  // A key that zeroDefaults does not clear keeps its value.
  EXPECT_EQ(reread.getString("other"), "x");
}

}  // namespace
