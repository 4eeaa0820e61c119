#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/core/CityKey.h"

// What the installer shows through the cities list: the stage label, the reloaded
// list, the rebuilt lists and the download page of a starting installation.
class CitiesInstallerPresenter {
 public:
  virtual ~CitiesInstallerPresenter() = default;
  virtual void updateProgressLabel(const std::string& text) = 0;
  virtual void reloadList() = 0;
  virtual void rebuildLists() = 0;
  virtual void presentDownloadPage(const CityRecord& city) = 0;
};

// The one installer of the application as the cities screens drive it. The launch
// attaches the process's installer; with none attached the list is always idle and
// asks for nothing to be installed.
class CitiesInstaller {
 public:
  static constexpr int kIdle = 1;
  static constexpr int kInstalling = 2;
  static constexpr int kUpdating = 3;

  virtual ~CitiesInstaller() = default;

  virtual int installerState() const = 0;
  virtual bool downloadStopped() const = 0;
  virtual void setDownloadStopped(bool stopped) = 0;
  virtual std::optional<CityRecord> downloadingCity() const = 0;
  // The text the stage label shows now; empty when none.
  virtual std::string progressLabel() const = 0;

  virtual void beginInstallingCity(const CityRecord& city) = 0;
  virtual void updateCity(const CityRecord& record) = 0;
  virtual void checkForUpdateForCity(const CityRecord& record) = 0;
  virtual void resetProgress() = 0;
  // The city of the last finished run, which the download page opens.
  virtual std::optional<CityRecord> lastDownloadedCity() const = 0;

  // Not owned; the list detaches itself before it goes.
  virtual void setPresenter(CitiesInstallerPresenter* presenter) = 0;

  static std::shared_ptr<CitiesInstaller> shared();
  static void setShared(std::shared_ptr<CitiesInstaller> installer);
};
