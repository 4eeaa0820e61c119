/*
 * Keeps the delegate's saved state in the user defaults: a first-run marker holding the bundle
 * version, the selected tab, and the picker login's email and host (its password lives in the
 * keychain). checkPickerLogin drops a login kept for a different host and otherwise validates it
 * with the service asynchronously. The guide-visit analytics time each open-to-close span of the
 * current city. zeroDefaults erases the saved keys and ends the process.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/core/TextUtilities.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/core/YPKScreens.h"
#include "app/service/YPKAPI.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/Keychain.h"

namespace {
// The default keys. "firstRun" holds the bundle version that first saved the defaults.
constexpr const char* kFirstRunKey = "firstRun";
constexpr const char* kCurrentTabKey = "currentTab";
constexpr const char* kPickerLoginEmailKey = "pickerLoginEmail";
constexpr const char* kPickerLoginHostKey = "pickerLoginHost";
constexpr const char* kAnalyticsCategory = "YPK iOS app";
}  // namespace

// ---- User defaults

bool YPK2AppDelegate::firstRun() const {
  // Any stored value counts, so this stays true until saveUserDefaults has written the key once.
  return !environment_.defaults.contains(kFirstRunKey);
}

// firstRun is written only when absent, so it keeps the first saving version for
// updatingAppFirstRun to compare. The tab is saved only while screens are attached.
void YPK2AppDelegate::saveUserDefaults() {
  auto& defaults = environment_.defaults;
  if (!defaults.contains(kFirstRunKey)) {
    defaults.set(kFirstRunKey, environment_.bundleVersion);
  }
  if (screens_ != nullptr) {
    defaults.set(kCurrentTabKey, static_cast<std::int64_t>(screens_->selectedTabIndex()));
  }
  defaults.synchronize();
}

void YPK2AppDelegate::restoreSelectedTab() {
  if (screens_ != nullptr) {
    // A missing tab key restores index 0.
    screens_->restoreTabIndex(
        static_cast<long>(environment_.defaults.getInteger(kCurrentTabKey).value_or(0)));
  }
}

bool YPK2AppDelegate::updatingAppFirstRun() const {
  // A missing firstRun key is passed to the comparison as the empty string.
  const auto stored = environment_.defaults.getString(kFirstRunKey);
  return versionNumberOlderThan(stored.value_or(""), environment_.bundleVersion);
}

// Removes the delegate's own keys and the stored data keys, then synchronizes. The process ends
// here, so callers never continue past this call.
void YPK2AppDelegate::zeroDefaults() {
  auto& defaults = environment_.defaults;
  for (const char* key :
       {kFirstRunKey, kCurrentTabKey, "DBVersion", "currentCity", "installedCities",
        "mapsJsonLastUpdate", kPickerLoginEmailKey, kPickerLoginHostKey}) {
    defaults.remove(key);
  }
  defaults.synchronize();
  // Everything worth keeping is on disk now. Other threads are still running, so the
  // process ends without running static destructors that would join or tear down
  // what they use.
  std::fflush(nullptr);
  std::_Exit(0);
}

// ---- The picker login

void YPK2AppDelegate::savePickerLogin(const std::string& email, const std::string& host) {
  // Email and host are stored together and synchronized at once, so checkPickerLogin can compare
  // the host against the one in use.
  environment_.defaults.set(kPickerLoginEmailKey, email);
  environment_.defaults.set(kPickerLoginHostKey, host);
  environment_.defaults.synchronize();
}

std::optional<std::string> YPK2AppDelegate::pickerLoginEmail() const {
  return environment_.defaults.getString(kPickerLoginEmailKey);
}

std::optional<std::string> YPK2AppDelegate::pickerLoginHost() const {
  return environment_.defaults.getString(kPickerLoginHostKey);
}

void YPK2AppDelegate::deletePickerLogin() {
  // Unlike savePickerLogin, this removal is not followed by synchronize.
  environment_.defaults.remove(kPickerLoginEmailKey);
  environment_.defaults.remove(kPickerLoginHostKey);
}

// validPickerLogin_ is cleared first and set true only from the validation callback. It stays
// false for a missing email, password or login host. If the stored host differs from
// YPKAPI::loginHost(), for example "a" against "b" or no stored host at all, the password and
// login are deleted and the user is told.
void YPK2AppDelegate::checkPickerLogin() {
  validPickerLogin_ = false;
  const auto email = pickerLoginEmail();
  if (!email || email->empty()) {
    return;
  }
  const auto password = environment_.keychain.password(kPickerLoginService, *email);
  const std::string host = YPKAPI::loginHost();
  if (!password || password->empty() || host.empty()) {
    return;
  }
  // The password goes only to the host it was entered for. A login that a version
  // before hosts were kept left behind names none, so it cannot be known to be this one.
  const auto enteredFor = pickerLoginHost();
  if (enteredFor != host) {
    log("The picker login kept for " + enteredFor.value_or("no known host") + " was not sent to " +
        host + "; a new login is asked for");
    reportError(
        "The guide service has changed since you logged in. Log in again if you are a picker.",
        "Login needed");
    environment_.keychain.deletePassword(kPickerLoginService, *email);
    deletePickerLogin();
    return;
  }
  const std::weak_ptr<bool> alive = alive_;
  environment_.serviceClient().validateUserEmail(
      *email, *password, [this, alive, email = *email](const std::optional<YPKError>& error) {
        if (alive.expired()) {
          return;
        }
        if (!error) {
          validPickerLogin_ = true;
        } else if (error->code == kLoginUnknownEmail || error->code == kLoginWrongPassword) {
          reportError(
              "Incorrect email or password. Try to re-enter your email and password or contact "
              "Yonder Picks if you are a picker.",
              "Login error");
          environment_.keychain.deletePassword(kPickerLoginService, email);
          deletePickerLogin();
        }
        // Other errors keep the stored login for the next launch.
      });
}

// ---- Analytics of guide visits

void YPK2AppDelegate::trackAppStarted() {
  // Sends the start event and a screen view; nothing is sent without a tracker.
  if (tracker_ == nullptr) {
    return;
  }
  tracker_->sendEvent(kAnalyticsCategory, "App started", std::nullopt, std::nullopt);
  tracker_->setScreenName("Test Screen");
  tracker_->sendScreenView();
}

void YPK2AppDelegate::trackOpenGuide(const std::optional<std::string>& cityName) {
  if (!cityName) {
    return;
  }
  // The start time is recorded even without a tracker, so a later close can still measure the
  // span.
  usageStartDate_ = platform::WallClock::now();
  if (tracker_ != nullptr) {
    tracker_->sendEvent(kAnalyticsCategory, "Guide opened", *cityName, std::nullopt);
  }
}

void YPK2AppDelegate::trackCloseGuide(const std::optional<std::string>& cityName) {
  // Nothing is sent when no guide was opened or no city is current.
  if (!cityName || !usageStartDate_) {
    return;
  }
  const double seconds =
      std::chrono::duration<double>(platform::WallClock::now() - *usageStartDate_).count();
  // Minutes to one decimal, cut rather than rounded.
  const float minutes = static_cast<float>(seconds / 60.0);
  // Example: 125 s gives 2.0833 min; times 10 is 20.83, floored to 20, so 2.0 is sent.
  const float tenths = std::floor(minutes * 10.0f);
  // Reset so the second close at termination, after the one on entering the background, sends
  // nothing.
  usageStartDate_.reset();
  if (tracker_ != nullptr) {
    tracker_->sendEvent(kAnalyticsCategory, "Guide closed", *cityName,
                        static_cast<double>(tenths / 10.0f));
  }
}
