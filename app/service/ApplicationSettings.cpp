/*
 * Holds the process-wide settings in a function-local static guarded by a mutex. current returns a
 * copy and install replaces the whole value, so readers never see a half-installed set. The two
 * helpers derive addresses from the host and root fields.
 */
#include "app/service/ApplicationSettings.h"

#include <mutex>

namespace {
std::mutex& settingsMutex() {
  static std::mutex mutex;
  return mutex;
}

ApplicationSettings& installedSettings() {
  static ApplicationSettings settings;
  return settings;
}
}  // namespace

std::string ApplicationSettings::guideServiceBase() const {
  if (guideServiceRoot.empty()) {
    return {};
  }
  // A root "R/" gives "R/app/" and a root "R" also gives "R/app/", so exactly one slash separates
  // them.
  return guideServiceRoot + (guideServiceRoot.back() == '/' ? "app/" : "/app/");
}

std::string ApplicationSettings::guideWebSiteAddress() const {
  if (guideWebSiteHost.empty()) {
    return {};
  }
  return "http://" + guideWebSiteHost + "/";
}

ApplicationSettings ApplicationSettings::current() {
  std::lock_guard lock(settingsMutex());
  // This returns a copy made under the lock, so callers may read it while another thread installs
  // new settings.
  return installedSettings();
}

void ApplicationSettings::install(ApplicationSettings settings) {
  std::lock_guard lock(settingsMutex());
  installedSettings() = std::move(settings);
}
