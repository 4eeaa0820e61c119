#pragma once

#include "app/screens/CitiesInstaller.h"
#include "app/service/CityInstaller.h"

// The cities screens' view of the process's one `CityInstaller`, looked up at every call,
// so the screens may be built before the launch makes it. The list's presenter is handed
// to the installer as soon as one exists.
class SharedCityInstaller : public CitiesInstaller {
 public:
  int installerState() const override;
  bool downloadStopped() const override;
  void setDownloadStopped(bool stopped) override;
  std::optional<CityRecord> downloadingCity() const override;
  std::string progressLabel() const override;
  void beginInstallingCity(const CityRecord& city) override;
  void updateCity(const CityRecord& record) override;
  void checkForUpdateForCity(const CityRecord& record) override;
  void resetProgress() override;
  std::optional<CityRecord> lastDownloadedCity() const override;
  void setPresenter(CitiesInstallerPresenter* presenter) override;

 private:
  // Forwards the installer's presenter calls to the list.
  class Bridge : public CityInstallerPresenter {
   public:
    void showStageLabel(const std::string& text) override;
    void reloadList() override;
    void rebuildLists() override;
    void presentDownloadPage(const CityRecord& city) override;
    CitiesInstallerPresenter* target = nullptr;
  };

  // The installer with the list attached; null before the launch made one.
  CityInstaller* installer() const;

  mutable Bridge bridge_;
};
