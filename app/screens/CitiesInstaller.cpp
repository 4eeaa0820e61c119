/*
 * Holds the application's one installer in a function-local slot, guarded by one mutex for both
 * reading and replacing it.
 */
#include "app/screens/CitiesInstaller.h"

#include <mutex>

namespace {

std::mutex& installerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<CitiesInstaller>& installerSlot() {
  static std::shared_ptr<CitiesInstaller> installer;
  return installer;
}

}  // namespace

std::shared_ptr<CitiesInstaller> CitiesInstaller::shared() {
  std::lock_guard lock(installerMutex());
  // Returned by value, so the caller keeps its own reference even after setShared replaces the
  // slot.
  return installerSlot();
}

void CitiesInstaller::setShared(std::shared_ptr<CitiesInstaller> installer) {
  std::lock_guard lock(installerMutex());
  installerSlot() = std::move(installer);
}
