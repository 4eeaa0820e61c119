#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSMapVersioningDelegate.h"
#include "TSMapsFramework/TSMaps/Service/TSVersionInformation.h"

// The kit's map data versions: at start-up it makes sure a version is in use (the one
// on the device, or the newest published one), checks for a newer version list, asks for
// the meta files of the version in use and then reports, to its delegate and as
// notifications, that the metadata is ready, the version in use, a newer published
// version and the installed and updatable packages. Afterwards it answers the current,
// local and published versions and switches between them. Every answer is asked of the
// engine when it is read.
class TSMapsVersioningManager {
 public:
  // A new manager that registers nothing and sets up nothing.
  static std::shared_ptr<TSMapsVersioningManager> mapsVersioningManager();

  // Keeps the connectivity mode start-up gives; nothing happens until startUp().
  explicit TSMapsVersioningManager(long connectivityMode = 0);
  TSMapsVersioningManager(const TSMapsVersioningManager&) = delete;
  TSMapsVersioningManager& operator=(const TSMapsVersioningManager&) = delete;

  long connectivityMode() const { return connectivityMode_; }

  // The start-up of the published manager: registers the engine's metadata-ready and
  // version-check handlers, then, offline, sets the version up at once, or, online,
  // starts the version check, whose end sets it up.
  void startUp();

  // The delegate is not owned: it resets itself before it goes. Setting it waits for a
  // report that is being delivered off the main thread.
  void setDelegate(TSMapVersioningDelegate* delegate);
  TSMapVersioningDelegate* delegate() const;

  // The version in use in decimal, "0" when there is none.
  std::string currentMapVersion() const;
  std::vector<std::string> localMapVersions() const;
  // The published versions, newest first.
  std::vector<std::shared_ptr<TSVersionInformation>> availableMapVersions() const;
  // 2 downloading, 1 present, 0 missing, -1 unknown.
  int metaDataDownloadedStatus() const;
  // Seconds the version check may take; 0, which the engine reads as 2.
  int versionFileDownloadTimeOut() const { return 0; }

  // Switches the engine to the version and deletes the other local versions in the
  // background, also when the switch is refused. Only a decimal number from 0 to
  // 4294967295 names a version; any other text asks for 0.
  bool updateToVersion(const std::string& version);
  void deleteLocalMapVersions();
  void checkNewVersion();

  // Chooses the version in use: the local one, else the newest published one. `announce`
  // runs before the version's metadata is asked for, so what it posts on the main queue
  // comes before the metadata report, which another thread may make at once.
  static void setupMapVersion(void (*announce)() = nullptr);
  // Once the version is set up and its metadata is ready: tells that the library is
  // ready and reports a newer published version and the installed packages.
  static void checkForAvailableVersions();

  // Runs `report` with the delegate, if any, while holding the delegate mutex.
  template <typename Report>
  void withDelegate(Report report) {
    std::lock_guard lock(delegateMutex_);
    if (delegate_ != nullptr) {
      report(*delegate_);
    }
  }

 private:
  const long connectivityMode_;
  // Re-entrant, so a delegate may reset itself from inside a report.
  mutable std::recursive_mutex delegateMutex_;
  TSMapVersioningDelegate* delegate_ = nullptr;
};
