#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/analytics/AnalyticsTracker.h"
#include "platform/application/Application.h"
#include "platform/application/ApplicationDelegate.h"
#include "platform/clock/WallClock.h"
#include "platform/location/Location.h"
#include "platform/location/LocationManager.h"
#include "platform/runloop/DispatchQueue.h"

class CityInstaller;
class DataManager;
class TSTMapsObject;
class XMLParser;
class YPKAPI;
class YPKScreens;
namespace platform {
class Keychain;
class UserDefaults;
}  // namespace platform

// The application delegate: start-up, lifecycle events, location, the URL scheme,
// analytics of guide visits, the stored picker login and the background task of an
// installation, plus the services every screen and flow uses: alerts, the diagnostic
// log and backup exclusion. Main thread only, except the class operations.
class YPK2AppDelegate : public platform::ApplicationDelegate,
                        public platform::LocationManagerDelegate {
 public:
  // What the delegate works with. The service client is asked for when the launch
  // creates it, so that it is made after the map kit has started.
  struct Environment {
    DataManager& store;
    platform::UserDefaults& defaults;
    platform::Keychain& keychain;
    std::function<YPKAPI&()> serviceClient;
    // The bundle version stored under "firstRun".
    std::string bundleVersion;
    // The map package catalog loader; the shared one when empty.
    std::function<XMLParser&()> catalogLoader = nullptr;
  };

  // Over the shared store, defaults, keychain, service client and main bundle.
  YPK2AppDelegate();
  explicit YPK2AppDelegate(Environment environment);
  ~YPK2AppDelegate() override;
  YPK2AppDelegate(const YPK2AppDelegate&) = delete;
  YPK2AppDelegate& operator=(const YPK2AppDelegate&) = delete;

  // ---- Class operations.
  // The delegate whose interface was loaded last; null before.
  static YPK2AppDelegate* appDelegate();
  static platform::DispatchQueue& mainQueue();
  // A serial queue on the low-priority global queue.
  static platform::DispatchQueue& downloadQueue();
  // Shows a modal alert with the title, the message when there is one, and "OK".
  static void reportError(const std::optional<std::string>& message, const std::string& title);
  // Appends an entry to "ypk.log" in the store's documents folder.
  static void log(std::string_view message);
  // Marks the file or folder so that the device backup skips it; failures are ignored.
  static void addSkipBackupAttributeToFile(const std::filesystem::path& path);
  // Marks everything below the folder, then the folder. Symbolic links are neither
  // followed nor marked: a link in a downloaded folder may point anywhere.
  static void addSkipBackupAttributeToFolder(const std::filesystem::path& path);

  // The screens; none attached means the screen steps of the launch do nothing. Not
  // owned: it must outlive the delegate or be reset first.
  void setScreens(YPKScreens* screens) { screens_ = screens; }
  // The screen properties (window, tab bar controller, pagers, side menu, …) are the
  // attached screens' own; null when none are attached.
  YPKScreens* screens() const { return screens_; }

  // ---- Start-up and lifecycle.
  // The main interface is loaded: becomes the shared delegate, starts the
  // reachability monitor and reads the unit system.
  void awakeFromNib();
  bool applicationDidFinishLaunching(platform::Application& application) override;
  void applicationWillResignActive(platform::Application& application) override;
  void applicationDidEnterBackground(platform::Application& application) override;
  void applicationDidBecomeActive(platform::Application& application) override;
  void applicationWillTerminate(platform::Application& application) override;
  bool applicationOpenUrl(platform::Application& application, const std::string& url,
                          const std::string& sourceApplication) override;
  void showListOfCities();
  void hideTabBar();
  void showTabBar();

  // ---- Location.
  platform::LocationManager& locationManager();
  const std::optional<platform::Location>& currentLocation() const { return currentLocation_; }
  const std::optional<platform::Location>& previousLocation() const { return previousLocation_; }
  void locationManagerDidUpdate(platform::LocationManager& manager,
                                const platform::Location& location,
                                const std::optional<platform::Location>& previous) override;
  void locationManagerDidFail(platform::LocationManager& manager, int code) override;
  bool useMetricSystem() const { return useMetricSystem_; }

  // ---- Network and background work.
  bool reachable() const;
  void beginBackgroundDownload();
  void endBackgroundDownload();
  platform::Application::BackgroundTaskId backgroundTask() const { return backgroundTask_; }

  // ---- Analytics of guide visits.
  void trackAppStarted();
  void trackOpenGuide(const std::optional<std::string>& cityName);
  void trackCloseGuide(const std::optional<std::string>& cityName);
  const std::shared_ptr<platform::AnalyticsTracker>& tracker() const { return tracker_; }

  // ---- The picker login.
  // Validates the kept login at launch, only with the host it was entered for: a login
  // kept for another host (or by a version that kept no host) is not sent but removed,
  // and a new login is asked for.
  void checkPickerLogin();
  // The kept login: the e-mail address and the host (YPKAPI::loginHost) it was entered
  // for; the password is in the keychain.
  void savePickerLogin(const std::string& email, const std::string& host);
  std::optional<std::string> pickerLoginEmail() const;
  std::optional<std::string> pickerLoginHost() const;
  void deletePickerLogin();
  bool validPickerLogin() const { return validPickerLogin_; }
  void setValidPickerLogin(bool valid) { validPickerLogin_ = valid; }
  platform::Keychain& keychain() { return environment_.keychain; }
  YPKAPI& serviceClient() { return environment_.serviceClient(); }

  // ---- User defaults.
  bool firstRun() const;
  void saveUserDefaults();
  void restoreSelectedTab();
  bool updatingAppFirstRun() const;
  // Removes the delegate's and the store's keys and ends the process with status 0.
  [[noreturn]] void zeroDefaults();

  bool mapsCatalogDownloaded() const { return mapsCatalogDownloaded_; }
  void setMapsCatalogDownloaded(bool downloaded) { mapsCatalogDownloaded_ = downloaded; }
  // The map package catalog; null until it is loaded.
  const std::shared_ptr<TSTMapsObject>& tsMapsObject() const { return tsMapsObject_; }
  void setTsMapsObject(std::shared_ptr<TSTMapsObject> catalog) { tsMapsObject_ = std::move(catalog); }

  // Pins the offline map data to the guide's version and loads the package catalog;
  // finishes a package installation a kill interrupted first.
  void setupMaps();
  // The map package catalog loader of this delegate.
  XMLParser& catalogLoader();
  // The one installer, made where the cities list is first shown; null before.
  CityInstaller* installer() const { return installer_.get(); }

 private:
  std::optional<std::string> currentCityName() const;
  void startMapKit();

  Environment environment_;
  YPKScreens* screens_ = nullptr;
  std::unique_ptr<platform::LocationManager> locationManager_;
  std::optional<platform::Location> currentLocation_;
  std::optional<platform::Location> previousLocation_;
  bool useMetricSystem_ = true;
  bool mapsCatalogDownloaded_ = false;
  std::shared_ptr<TSTMapsObject> tsMapsObject_;
  std::unique_ptr<CityInstaller> installer_;
  bool validPickerLogin_ = false;
  platform::Application::BackgroundTaskId backgroundTask_ =
      platform::Application::kInvalidBackgroundTask;
  std::shared_ptr<platform::AnalyticsTracker> tracker_;
  std::optional<platform::WallClock::TimePoint> usageStartDate_;
  // Expires with the delegate, so that answers still on their way are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
