#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/OfflineMapPackages.h"
#include "app/core/YPK2AppDelegate.h"
#include "platform/keychain/Keychain.h"
#include "app/screens/CitiesInstaller.h"
#include "app/screens/GuideFrame.h"
#include "tests/app/service/ServiceFixture.h"

// An installer that only records what the screens ask of it.
class RecordingInstaller : public CitiesInstaller {
 public:
  int installerState() const override { return state; }
  bool downloadStopped() const override { return stopped; }
  void setDownloadStopped(bool value) override { stopped = value; }
  std::optional<CityRecord> downloadingCity() const override { return downloading; }
  std::string progressLabel() const override { return {}; }
  void beginInstallingCity(const CityRecord& city) override;
  void updateCity(const CityRecord& record) override { updated.push_back(record); }
  void checkForUpdateForCity(const CityRecord& record) override { checked.push_back(record); }
  void resetProgress() override { state = kIdle; }
  std::optional<CityRecord> lastDownloadedCity() const override { return lastDownloaded; }
  void setPresenter(CitiesInstallerPresenter* value) override { presenter = value; }

  int state = kIdle;
  bool stopped = false;
  std::optional<CityRecord> downloading;
  std::optional<CityRecord> lastDownloaded;
  std::vector<CityRecord> installing;
  std::vector<CityRecord> updated;
  std::vector<CityRecord> checked;
  CitiesInstallerPresenter* presenter = nullptr;
};

// Offline map packages the test says are installed.
class RecordingPackages : public OfflineMapPackages {
 public:
  std::vector<std::string> installedPackageNames() override { return names; }
  void deletePackageNamed(const std::string& name) override { deleted.push_back(name); }
  std::vector<std::string> names;
  std::vector<std::string> deleted;
};

// The guide's screens over a fresh store and the stand-in guide service, on a 320 x 568
// screen at scale 2 with the application's own pictures.
class ScreensFixture : public ServiceFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The catalog the stand-in answers: Monaco and La Turbie with their map codes.
  static std::string catalogWithMapCodes();
  // Builds the main interface and runs the launch's screen steps.
  void launchScreens();
  // Runs the main queue until it is empty.
  static void pump();
  std::shared_ptr<CitiesInstalledViewController> list() const;
  void tapRow(int section, int row);

  std::shared_ptr<RecordingInstaller> installer = std::make_shared<RecordingInstaller>();
  std::shared_ptr<RecordingPackages> packages = std::make_shared<RecordingPackages>();
  std::shared_ptr<GuideFrame> frame;
  std::unique_ptr<platform::Keychain> keychain;
  // The application delegate the screens report guide visits and tabs through.
  std::unique_ptr<YPK2AppDelegate> delegate;
};
