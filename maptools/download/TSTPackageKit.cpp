/*
 * Gives the download tools one way to reach the map kit. current returns the attached kit when
 * there is one, or else a fixed kit that forwards each call to the shared maps service's packages
 * manager.
 */
#include "maptools/download/TSTPackageKit.h"

#include <mutex>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"

namespace {

class RunningKit final : public TSTPackageKit {
 public:
  std::shared_ptr<TSMapPackageDownloadInfo> downloadInfoForPackageWithCode(
      const std::optional<std::string>& code) override {
    // The manager is fetched on every call, so one that appears later is used. Without a manager,
    // the answer is null or false.
    const auto manager = TSMapsService::sharedInstance().packagesManager();
    return manager != nullptr ? manager->downloadInfoForPackageWithCode(code) : nullptr;
  }

  bool validateMapFileAtPath(const std::string& path) override {
    const auto manager = TSMapsService::sharedInstance().packagesManager();
    return manager != nullptr && manager->validateMapFileAtPath(path);
  }
};

std::mutex& kitMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<TSTPackageKit>& attachedKit() {
  static std::shared_ptr<TSTPackageKit> kit;
  return kit;
}

}  // namespace

std::shared_ptr<TSTPackageKit> TSTPackageKit::current() {
  // The fallback kit is created once and lives for the rest of the program.
  static const auto running = std::make_shared<RunningKit>();
  std::lock_guard lock(kitMutex());
  // A copy of the pointer is taken under the mutex, so a later attach does not affect callers
  // already holding a kit.
  return attachedKit() != nullptr ? attachedKit() : running;
}

void TSTPackageKit::attach(std::shared_ptr<TSTPackageKit> kit) {
  std::lock_guard lock(kitMutex());
  attachedKit() = std::move(kit);
}
