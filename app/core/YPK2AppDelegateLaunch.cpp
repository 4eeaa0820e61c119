/*
 * Runs the application delegate's launch and lifecycle. A process-wide pointer to the delegate
 * sits behind a mutex: awakeFromNib sets it and the destructor clears it.
 * applicationDidFinishLaunching brings up the services in a fixed order: the saved tab, location,
 * the window and cities list with the city installer, the map kit, the service client, the picker
 * login, sharing, analytics, crash reports and finally the map catalog. The later lifecycle
 * callbacks save the defaults and send guide-visit analytics. Opened addresses go either to the
 * social network sharer or to the cities list. Location updates and failures are passed on as
 * notifications.
 */
#include <cctype>
#include <mutex>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "app/core/CityKey.h"
#include "app/core/DataManager.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/core/YPKScreens.h"
#include "app/core/YPKShareConfigurator.h"
#include "app/service/ApplicationSettings.h"
#include "app/service/CityInstaller.h"
#include "app/service/XMLParser.h"
#include "app/service/KitOfflineMapPackages.h"
#include "app/service/YPKAPI.h"
#include "platform/crashreport/CrashReporter.h"
#include "platform/http/Reachability.h"
#include "platform/keychain/Keychain.h"
#include "platform/locale/MeasurementSystem.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/Dispatch.h"
#include "platform/runloop/SerialQueue.h"
#include "platform/sharing/Sharing.h"
#include "platform/sharing/SocialNetworkSharer.h"

namespace {

// Both the mutex and the pointer are function-local statics, so they exist on first use whatever
// order the translation units initialize in.
std::mutex& sharedDelegateMutex() {
  static std::mutex mutex;
  return mutex;
}

// Returns a reference so callers can read and assign the same slot; every access holds
// sharedDelegateMutex().
YPK2AppDelegate*& sharedDelegate() {
  static YPK2AppDelegate* delegate = nullptr;
  return delegate;
}

// The desired accuracy, in metres, that locationManager() sets on the location manager.
constexpr double kTenMetres = 10;
// The failure code for which locationManagerDidFail also shows the message asking to turn location
// services on.
constexpr int kLocationDenied = 1;

// Compares the prefix byte by byte, ignoring ASCII case. Bytes are cast to unsigned char because
// std::tolower on a negative char is undefined. An empty prefix always matches, and text shorter
// than the prefix never does, so an empty scheme matches no non-empty prefix. Example: ("FB12ab",
// "fb12") gives true.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// The scheme of an address ("yonderpicks" of "yonderpicks://x"); empty for text that
// is not an address.
std::string_view schemeOf(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(url[0]))) {
    return {};
  }
  const std::string_view scheme = url.substr(0, colon);
  for (const char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return {};
    }
  }
  return scheme;
}

// The host of "scheme://host/…"; empty when the address has no authority.
std::string_view hostOf(std::string_view url, std::string_view scheme) {
  // Expects `scheme` to be the prefix of `url` that ends just before a colon. applicationOpenUrl
  // only calls this after the scheme matched "yonderpicks", so the substr never starts past the
  // end.
  std::string_view rest = url.substr(scheme.size() + 1);
  if (rest.substr(0, 2) != "//") {
    return {};
  }
  rest.remove_prefix(2);
  return rest.substr(0, rest.find_first_of("/?#:"));
}

}  // namespace

// Builds the Environment from the shared singletons. The service client comes in as a lambda, so
// it is fetched at each use rather than at construction.
YPK2AppDelegate::YPK2AppDelegate()
    : YPK2AppDelegate(Environment{DataManager::sharedInstance(), platform::UserDefaults::standard(),
                                  platform::Keychain::standard(),
                                  []() -> YPKAPI& { return YPKAPI::sharedInstance(); },
                                  platform::Bundle::main().version()}) {}

// Every collaborator the delegate uses is reached through environment_, not through the singletons
// directly.
YPK2AppDelegate::YPK2AppDelegate(Environment environment) : environment_(std::move(environment)) {}

// The location manager's delegate is detached first, so it cannot call back into a half-destroyed
// object. The shared pointer is cleared only if it still names this delegate, which keeps a newer
// registration intact.
YPK2AppDelegate::~YPK2AppDelegate() {
  if (locationManager_ != nullptr) {
    locationManager_->setDelegate(nullptr);
  }
  std::lock_guard lock(sharedDelegateMutex());
  if (sharedDelegate() == this) {
    sharedDelegate() = nullptr;
  }
}

// Null before awakeFromNib has run and after the registered delegate is destroyed.
YPK2AppDelegate* YPK2AppDelegate::appDelegate() {
  std::lock_guard lock(sharedDelegateMutex());
  return sharedDelegate();
}

platform::DispatchQueue& YPK2AppDelegate::mainQueue() {
  return platform::mainQueue();
}

// Created once, on first call, through thread-safe static initialization. Work posted to it runs
// one item at a time, on a low-priority global queue.
platform::DispatchQueue& YPK2AppDelegate::downloadQueue() {
  static const auto queue = platform::SerialQueue::create(
      "com.ypk.downloadqueue", platform::globalQueue(platform::QueuePriority::Low));
  return *queue;
}

// Besides registering the shared delegate, this makes backgroundTask_ invalid, so the first
// endBackgroundDownload has nothing to end. It also records the locale's unit system, which
// applicationDidBecomeActive compares against.
void YPK2AppDelegate::awakeFromNib() {
  {
    std::lock_guard lock(sharedDelegateMutex());
    sharedDelegate() = this;
  }
  platform::Reachability::shared().startMonitoring();
  useMetricSystem_ = platform::localeUsesMetricSystem();
  currentLocation_.reset();
  previousLocation_.reset();
  mapsCatalogDownloaded_ = false;
  backgroundTask_ = platform::Application::kInvalidBackgroundTask;
}

// The order matters. The saved tab is restored only when the firstRun key already exists, which
// saveUserDefaults writes later. The window is assembled before the cities list is shown. The
// installer made by showListOfCities must exist before setupMaps can recover an installation.
// startMapKit installs the offline packages before setupMaps runs. The sharing framework gets its
// configuration, defaults, queue file and log before its offline queue is flushed. The tracker is
// created before trackAppStarted, which sends nothing without one.
bool YPK2AppDelegate::applicationDidFinishLaunching(platform::Application&) {
  if (!firstRun()) {
    restoreSelectedTab();
  }
  locationManager().startUpdatingLocation();
  if (screens_ != nullptr) {
    screens_->assembleWindow();
  }
  showListOfCities();
  // The look is applied after the list is up, so the presented list's bars take it too.
  if (screens_ != nullptr) {
    screens_->applyAppearance();
  }
  startMapKit();
  environment_.serviceClient().registerAsVersioningDelegate();
  checkPickerLogin();
  auto& sharing = platform::Sharing::shared();
  sharing.installConfiguration(std::make_shared<YPKShareConfigurator>());
  sharing.setUserDefaults(&environment_.defaults);
  sharing.setQueueFile(environment_.store.applicationLibraryPath() / "ShareOfflineQueue.plist");
  sharing.setLog([](std::string_view message) { log(message); });
  sharing.flushOfflineQueue();
  tracker_ = platform::Analytics::shared().trackerWithTrackingId(
      ApplicationSettings::current().trackingId);
  // Queued analytics hits are sent every 30 seconds. The resign, activate and terminate callbacks
  // also dispatch at once.
  tracker_->setDispatchInterval(std::chrono::duration<double>(30.0));
  trackAppStarted();
  platform::CrashReporter::shared().start();
  setupMaps();
  return true;
}

// Uses the environment's loader factory when one is set, otherwise the shared XMLParser.
XMLParser& YPK2AppDelegate::catalogLoader() {
  return environment_.catalogLoader ? environment_.catalogLoader() : XMLParser::sharedInstance();
}

// Older custom maps are kept only when an older map version is present and none of Antwerpen,
// Ghent or Thessaloniki is installed; in that case the catalog is downloaded without a forced
// update. Every other case, such as an older version with Ghent installed or no older version at
// all, switches to the new maps, forces the map update and then downloads the catalog.
void YPK2AppDelegate::setupMaps() {
  if (installer_ != nullptr) {
    installer_->recoverPackageInstallation();
  }
  YPKAPI& client = environment_.serviceClient();
  XMLParser& loader = catalogLoader();
  if (client.mapsCheckOlderVersionPresent()) {
    loader.setUseOlderCustomMaps(true);
    DataManager& store = environment_.store;
    if (!store.cityInstalledWithName("Antwerpen") && !store.cityInstalledWithName("Ghent") &&
        !store.cityInstalledWithName("Thessaloniki")) {
      loader.downloadAndParseJSON();
      return;
    }
  }
  loader.setUseOlderCustomMaps(false);
  client.mapsForceUpdate();
  loader.downloadAndParseJSON();
}

// The settings are read once. The service hosts are installed before the map service initializes
// with the key. The store gets its offline map packages after initialization.
void YPK2AppDelegate::startMapKit() {
  const ApplicationSettings applicationSettings = ApplicationSettings::current();
  TSServiceHosts::install(applicationSettings.mapKitHosts);
  auto settings = TSMapsInitSettings::mapsInitSettings();
  settings->setConnectivityMode(0);
  settings->setShowConsoleLogs(false);
  TSMapsService::sharedInstance().initializeTSMapsWithAPIKey(applicationSettings.mapKitKey,
                                                             settings);
  environment_.store.setOfflineMapPackages(std::make_shared<KitOfflineMapPackages>());
}

// Runs both at launch and for the listofcities address. The installer is made only on the first
// call and registered as shared; later calls only show the list.
void YPK2AppDelegate::showListOfCities() {
  // The cities list hosts the installer from its first showing on, with or without a
  // screen to show it.
  if (installer_ == nullptr) {
    installer_ = std::make_unique<CityInstaller>(environment_.store, environment_.serviceClient(),
                                                 *this);
    CityInstaller::setShared(installer_.get());
  }
  if (screens_ != nullptr) {
    screens_->showListOfCities();
  }
}

void YPK2AppDelegate::hideTabBar() {
  if (screens_ != nullptr) {
    screens_->hideTabBar();
  }
}

void YPK2AppDelegate::showTabBar() {
  if (screens_ != nullptr) {
    screens_->showTabBar();
  }
}

// Answers nullopt when no city is current or its "cityname" text is empty. The guide-visit
// tracking then sends nothing.
std::optional<std::string> YPK2AppDelegate::currentCityName() const {
  const auto& city = environment_.store.currentCity();
  if (!city) {
    return std::nullopt;
  }
  const std::string name = textValue(*city, "cityname");
  return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

// Sends the queued analytics hits before the application goes inactive.
void YPK2AppDelegate::applicationWillResignActive(platform::Application&) {
  if (tracker_ != nullptr) {
    tracker_->dispatch();
  }
}

void YPK2AppDelegate::applicationDidEnterBackground(platform::Application&) {
  trackCloseGuide(currentCityName());
  // The system may end a backgrounded application without a termination, so the
  // state is kept now as well.
  saveUserDefaults();
}

// A notification goes out only when the locale's unit system differs from the last one recorded.
// For example, stored metric true and a locale now imperial posts UNITS_DIDCHANGE once and records
// false.
void YPK2AppDelegate::applicationDidBecomeActive(platform::Application&) {
  platform::SocialNetworkSharer::shared().handleDidBecomeActive();
  trackOpenGuide(currentCityName());
  if (tracker_ != nullptr) {
    tracker_->dispatch();
  }
  const bool metric = platform::localeUsesMetricSystem();
  if (metric != useMetricSystem_) {
    useMetricSystem_ = metric;
    platform::NotificationCenter::defaultCenter().post("UNITS_DIDCHANGE");
  }
}

// Saves the defaults before tracking the close. If the background callback already tracked the
// close, the second call finds no start time and sends nothing.
void YPK2AppDelegate::applicationWillTerminate(platform::Application&) {
  saveUserDefaults();
  trackCloseGuide(currentCityName());
  if (tracker_ != nullptr) {
    tracker_->dispatch();
  }
  platform::SocialNetworkSharer::shared().handleWillTerminate();
}

// The sharer's scheme is "fb" followed by the configurator's application id, matched as a
// case-insensitive prefix; only that path returns the sharer's answer. A "yonderpicks" scheme,
// also matched as a prefix, with the exact host "listofcities" shows the cities list. Every other
// address is ignored but still answered with true.
bool YPK2AppDelegate::applicationOpenUrl(platform::Application&, const std::string& url,
                                         const std::string& sourceApplication) {
  const std::string_view scheme = schemeOf(url);
  const std::string sharerScheme = "fb" + YPKShareConfigurator().socialNetworkApplicationId();
  if (startsWithIgnoringCase(scheme, sharerScheme)) {
    return platform::SocialNetworkSharer::shared().handleOpenUrl(url, sourceApplication);
  }
  if (startsWithIgnoringCase(scheme, "yonderpicks") && hostOf(url, scheme) == "listofcities") {
    showListOfCities();
  }
  return true;
}

// ---- Location

platform::LocationManager& YPK2AppDelegate::locationManager() {
  // The manager is created on first use and never replaced. When-in-use authorization is requested
  // only while the status is still not determined.
  if (locationManager_ == nullptr) {
    locationManager_ = std::make_unique<platform::LocationManager>();
    locationManager_->setDesiredAccuracy(kTenMetres);
    locationManager_->setDelegate(this);
    if (platform::LocationManager::authorizationStatus() ==
        platform::AuthorizationStatus::NotDetermined) {
      locationManager_->requestWhenInUseAuthorization();
    }
  }
  return *locationManager_;
}

void YPK2AppDelegate::locationManagerDidUpdate(platform::LocationManager&,
                                               const platform::Location& location,
                                               const std::optional<platform::Location>& previous) {
  // Both positions are kept even for a first fix, which leaves previousLocation_ empty.
  previousLocation_ = previous;
  currentLocation_ = location;
  platform::UserInfo info;
  if (previous) {
    // A first fix carries nothing, which observers read as "no earlier position".
    info.emplace("previousLocation", *previous);
    info.emplace("currentLocation", location);
  }
  platform::NotificationCenter::defaultCenter().post("LOCATION_DIDUPDATE", this, std::move(info));
}

// Every failure is posted with its code; only kLocationDenied also shows an error to the user.
void YPK2AppDelegate::locationManagerDidFail(platform::LocationManager&, int code) {
  platform::NotificationCenter::defaultCenter().post("LOCATION_DIDFAIL", this,
                                                     platform::UserInfo{{"error", code}});
  if (code == kLocationDenied) {
    reportError(
        "Please go to settings and turn location services on again to use this application.",
        "Location services unavailable");
  }
}

// ---- Network and background work

bool YPK2AppDelegate::reachable() const {
  // Reads the reachability that awakeFromNib started monitoring.
  return platform::Reachability::shared().isReachable();
}

void YPK2AppDelegate::beginBackgroundDownload() {
  // One task is held at a time: a new installation ends the task of the earlier one.
  endBackgroundDownload();
  // The weak pointer lets the expiration handler detect that alive_ was released, so it does not
  // touch a destroyed delegate.
  const std::weak_ptr<bool> alive = alive_;
  // When the system expires the task, the handler ends it and marks backgroundTask_ invalid again.
  backgroundTask_ = platform::Application::shared().beginBackgroundTask([this, alive] {
    if (!alive.expired()) {
      endBackgroundDownload();
    }
  });
}

void YPK2AppDelegate::endBackgroundDownload() {
  // Can be called repeatedly: after the first call the task is invalid and later calls do nothing.
  if (backgroundTask_ != platform::Application::kInvalidBackgroundTask) {
    platform::Application::shared().endBackgroundTask(backgroundTask_);
    backgroundTask_ = platform::Application::kInvalidBackgroundTask;
  }
}
