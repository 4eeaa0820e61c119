#include "app/service/CityInstaller.h"

#include "app/core/DataManager.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/service/YPKAPI.h"

namespace {

CityInstaller*& sharedInstaller() {
  static CityInstaller* installer = nullptr;
  return installer;
}

}  // namespace

struct CityInstaller::Impl {
  StepObserver stepObserver;
  platform::ObserverToken mapsObserver;
  platform::ObserverToken htmlObserver;
};

CityInstaller::CityInstaller(DataManager& store, YPKAPI& api, YPK2AppDelegate& appDelegate)
    : store_(store), api_(api), appDelegate_(appDelegate), impl_(std::make_unique<Impl>()) {}

CityInstaller::~CityInstaller() {
  if (sharedInstaller() == this) {
    sharedInstaller() = nullptr;
  }
}

CityInstaller* CityInstaller::shared() { return sharedInstaller(); }

void CityInstaller::setShared(CityInstaller* installer) { sharedInstaller() = installer; }

void CityInstaller::setStepObserver(StepObserver observer) {
  impl_->stepObserver = std::move(observer);
}

void CityInstaller::beginInstallingCity(const CityRecord& city) {
  installingCity_ = city;
  installCity(city);
}

void CityInstaller::installCity(const CityRecord&) {}
void CityInstaller::updateCity(const CityRecord&) {}
void CityInstaller::updateAll(std::optional<std::vector<CityRecord>>) {}
void CityInstaller::checkForUpdates() {}
void CityInstaller::checkForUpdateForCity(std::shared_ptr<CityRecord>) {}
void CityInstaller::checkForArticlesUpdateForCity(std::shared_ptr<CityRecord>,
                                                  std::function<void(bool)>) {}
void CityInstaller::checkForMapUpdateForCity(std::shared_ptr<CityRecord>,
                                             std::function<void(bool)>) {}
void CityInstaller::checkForInfoUpdateForCity(std::shared_ptr<CityRecord>,
                                              std::function<void(bool)>) {}
void CityInstaller::finishDownload() { installerState_ = kIdle; }
void CityInstaller::resetProgress() { installerState_ = kIdle; }
void CityInstaller::downloadPendingMap(const platform::Notification&) {}
void CityInstaller::updateProgressLabel(const std::string& text) {
  progressLabel_ = text;
  if (presenter_ != nullptr) {
    presenter_->showStageLabel(text);
  }
}
void CityInstaller::recoverPackageInstallation() {}
