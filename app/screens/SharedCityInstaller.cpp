/*
 * Forwards each call to the shared CityInstaller when there is one, and answers idle, false, empty
 * or nothing when there is not. A Bridge owned here is the installer's presenter and passes each
 * callback on to the current target. The target can therefore change or go away without the shared
 * installer holding it.
 */
#include "app/screens/SharedCityInstaller.h"

#include <memory>

CityInstaller* SharedCityInstaller::installer() const {
  CityInstaller* shared = CityInstaller::shared();
  // Each access re-attaches the bridge when a target is set and the installer's presenter is
  // anything else, so a presenter set elsewhere in between is replaced on the next call.
  if (shared != nullptr && bridge_.target != nullptr && shared->presenter() != &bridge_) {
    shared->setPresenter(&bridge_);
  }
  return shared;
}

int SharedCityInstaller::installerState() const {
  const auto* shared = installer();
  return shared != nullptr ? shared->installerState() : kIdle;
}

bool SharedCityInstaller::downloadStopped() const {
  const auto* shared = installer();
  return shared != nullptr && shared->downloadStopped();
}

void SharedCityInstaller::setDownloadStopped(bool stopped) {
  if (auto* shared = installer()) {
    shared->setDownloadStopped(stopped);
  }
}

std::optional<CityRecord> SharedCityInstaller::downloadingCity() const {
  const auto* shared = installer();
  return shared != nullptr ? shared->downloadingCity() : std::nullopt;
}

std::string SharedCityInstaller::progressLabel() const {
  const auto* shared = installer();
  return shared != nullptr ? shared->progressLabel() : std::string();
}

void SharedCityInstaller::beginInstallingCity(const CityRecord& city) {
  if (auto* shared = installer()) {
    shared->beginInstallingCity(city);
  }
}

void SharedCityInstaller::updateCity(const CityRecord& record) {
  if (auto* shared = installer()) {
    shared->updateCity(record);
  }
}

void SharedCityInstaller::checkForUpdateForCity(const CityRecord& record) {
  if (auto* shared = installer()) {
    // The checks set their flags on a copy that lives as long as they run.
    shared->checkForUpdateForCity(std::make_shared<CityRecord>(record));
  }
}

void SharedCityInstaller::resetProgress() {
  if (auto* shared = installer()) {
    shared->resetProgress();
  }
}

std::optional<CityRecord> SharedCityInstaller::lastDownloadedCity() const {
  const auto* shared = installer();
  return shared != nullptr ? shared->lastDownloadedCity() : std::nullopt;
}

void SharedCityInstaller::setPresenter(CitiesInstallerPresenter* presenter) {
  bridge_.target = presenter;
  if (CityInstaller* shared = CityInstaller::shared()) {
    // A null presenter detaches the bridge; the target was cleared just before, so a callback
    // arriving in between does nothing.
    shared->setPresenter(presenter != nullptr ? &bridge_ : nullptr);
  }
}

void SharedCityInstaller::Bridge::showStageLabel(const std::string& text) {
  // Every bridge callback checks the target, since it may be cleared while the installer still
  // holds the bridge.
  if (target != nullptr) {
    target->updateProgressLabel(text);
  }
}

void SharedCityInstaller::Bridge::reloadList() {
  if (target != nullptr) {
    target->reloadList();
  }
}

void SharedCityInstaller::Bridge::rebuildLists() {
  if (target != nullptr) {
    target->rebuildLists();
  }
}

void SharedCityInstaller::Bridge::presentDownloadPage(const CityRecord& city) {
  if (target != nullptr) {
    target->presentDownloadPage(city);
  }
}
