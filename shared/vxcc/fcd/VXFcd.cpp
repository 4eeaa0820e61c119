#include "shared/vxcc/fcd/VXFcd.h"

#include <mutex>
#include <optional>
#include <utility>

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/log/VXApiLog.h"

namespace {

constexpr std::chrono::milliseconds kCollectorWait{1000};

// Never destroyed: exit-time finalisation may still reach the module.
// The mutex guards the fields only: whoever calls into a collector takes a copy of the
// handle and lets the mutex go first, so a slow collector never holds up the module, and a
// collector replaced meanwhile lives on, stopped, until its last caller is done with it.
struct FcdModule {
  std::mutex mutex;
  VXFcdInitParams parameters;
  std::shared_ptr<FcdCollector> collector;
  // What the engine's checks give in place of the system's clock and generator.
  std::optional<FcdSeams> seams;
  std::chrono::milliseconds waitTime = kCollectorWait;
};

FcdModule& module() {
  static auto* fcd = new FcdModule();
  return *fcd;
}

std::shared_ptr<FcdCollector> currentCollector() {
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  return fcd.collector;
}

std::shared_ptr<FcdCollector> takeCollector() {
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  return std::exchange(fcd.collector, nullptr);
}

// Offline, Stopped and its thread joined; callers still holding a copy reach a collector
// that refuses their samples.
void stopCollector(FcdCollector& collector) {
  collector.shutdown();
  collector.stopThread();
}

}  // namespace

void VXFcd_SetParameters(const VXFcdInitParams& parameters) {
  vxApiLog("VXFcd_SetParameters");
  {
    FcdModule& fcd = module();
    std::lock_guard guard(fcd.mutex);
    fcd.parameters = parameters;
  }
  // The running collector is stopped, its trip's unsent data dropped, before a fresh one is
  // built.
  VXFcd_Destroy();
  VXFcd_Initialize();
  ServerSettings::setFcdBaseUrl(parameters.serverUrl);
  UpdateFcdUrl();
  VXFcd_SetDeviceOrientation(parameters.device.orientation);
}

int VXFcd_Initialize() {
  vxApiLog("VXFcd_Initialize");
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  if (fcd.collector == nullptr) {
    fcd.collector = std::make_shared<FcdCollector>(fcd.parameters, true, fcd.waitTime,
                                                   fcd.seams ? *fcd.seams : systemFcdSeams());
  }
  return 1;
}

bool VXFcd_IsInitialized() {
  vxApiLog("VXFcd_IsInitialized");
  return currentCollector() != nullptr;
}

void UpdateFcdUrl() {
  vxApiLog("UpdateFcdUrl");
  FcdModule& fcd = module();
  // Held while the recorder takes the address, so that two updates reach the record and
  // the recorder in the same order.
  std::lock_guard guard(fcd.mutex);
  fcd.parameters.serverUrl = ServerSettings::getFcdBaseUrl();
  if (fcd.collector != nullptr) {
    fcd.collector->setServerUrl(fcd.parameters.serverUrl);
  }
}

void VXFcd_SetOnline(int online) {
  vxApiLog("VXFcd_SetOnline %d", online);
  if (const std::shared_ptr<FcdCollector> collector = currentCollector()) {
    collector->setOnline(online != 0);
  }
}

void VXFcd_SetDeviceOrientation(int orientation) {
  vxApiLog("VXFcd_SetDeviceOrientation");
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  fcd.parameters.device.orientation = orientation;
  if (fcd.collector != nullptr) {
    fcd.collector->setDeviceOrientation(orientation);
  }
}

void VXFcd_StartTrip(int navigationMode, int routeMode, std::string* tripId) {
  vxApiLog("VXFcd_StartTrip %d", navigationMode);
  const std::shared_ptr<FcdCollector> collector = currentCollector();
  if (collector == nullptr) {
    return;
  }
  std::string started = collector->startTrip(navigationMode, routeMode);
  if (tripId != nullptr) {
    *tripId = std::move(started);
  }
}

int VXFcd_StopTrip() {
  vxApiLog("VXFcd_StopTrip");
  const std::shared_ptr<FcdCollector> collector = currentCollector();
  if (collector == nullptr) {
    return 0;
  }
  collector->stopTrip();
  return 1;
}

int VXFcd_AddPosition(const VxFcd::Location* location) {
  vxApiLog("VXFcd_AddPosition");
  const std::shared_ptr<FcdCollector> collector = currentCollector();
  if (collector == nullptr) {
    return 0;
  }
  if (location != nullptr) {
    collector->addPosition(*location);
  }
  return 1;
}

int VXFcd_AddBarometerData(const VxFcd::BarometerData* data) {
  vxApiLog("VXFcd_AddBarometerData");
  const std::shared_ptr<FcdCollector> collector = currentCollector();
  if (collector == nullptr) {
    return 0;
  }
  if (data != nullptr) {
    collector->addBarometerData(*data);
  }
  return 1;
}

void VXFcd_Finalize() {
  if (const std::shared_ptr<FcdCollector> collector = currentCollector()) {
    stopCollector(*collector);
  }
}

void VXFcd_Destroy() {
  if (const std::shared_ptr<FcdCollector> collector = takeCollector()) {
    stopCollector(*collector);
  }
}

std::shared_ptr<FcdCollector> VXFcd_Collector() {
  return currentCollector();
}

void VXFcd_UseSeams(FcdSeams seams, std::chrono::milliseconds waitTime) {
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  fcd.seams = std::move(seams);
  fcd.waitTime = waitTime;
}

int fcdMatcherHook() {
  static std::mutex hookMutex;
  std::lock_guard guard(hookMutex);
  [[maybe_unused]] const auto now = std::chrono::system_clock::now();
  return 0;
}
