#include "shared/vxcc/fcd/VXFcd.h"

#include <mutex>

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/log/VXApiLog.h"

namespace {

constexpr std::chrono::milliseconds kCollectorWait{1000};

// Never destroyed: exit-time finalisation may still reach the module.
struct FcdModule {
  std::recursive_mutex mutex;
  VXFcdInitParams parameters;
  std::shared_ptr<FcdCollector> collector;
};

FcdModule& module() {
  static auto* fcd = new FcdModule();
  return *fcd;
}

}  // namespace

void VXFcd_SetParameters(const VXFcdInitParams& parameters) {
  engineLog(EngineLogModule::Fcd, "VXFcd_SetParameters");
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  fcd.parameters = parameters;
  fcd.collector.reset();
  VXFcd_Initialize();
  ServerSettings::setFcdBaseUrl(parameters.serverUrl);
  UpdateFcdUrl();
  VXFcd_SetDeviceOrientation(parameters.device.orientation);
}

int VXFcd_Initialize() {
  engineLog(EngineLogModule::Fcd, "VXFcd_Initialize");
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  if (fcd.collector == nullptr) {
    fcd.collector = std::make_shared<FcdCollector>(fcd.parameters, true, kCollectorWait);
  }
  return 1;
}

bool VXFcd_IsInitialized() {
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  return fcd.collector != nullptr;
}

void UpdateFcdUrl() {
  engineLog(EngineLogModule::Fcd, "UpdateFcdUrl");
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  fcd.parameters.serverUrl = ServerSettings::getFcdBaseUrl();
  if (fcd.collector != nullptr) {
    fcd.collector->setServerUrl(fcd.parameters.serverUrl);
  }
}

void VXFcd_SetOnline(int online) {
  engineLog(EngineLogModule::Fcd, "VXFcd_SetOnline %d", online);
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  if (fcd.collector != nullptr) {
    fcd.collector->setOnline(online != 0);
  }
}

void VXFcd_SetDeviceOrientation(int orientation) {
  engineLog(EngineLogModule::Fcd, "VXFcd_SetDeviceOrientation");
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  fcd.parameters.device.orientation = orientation;
  if (fcd.collector != nullptr) {
    fcd.collector->setDeviceOrientation(orientation);
  }
}

void VXFcd_StartTrip(int navigationMode, int /*routeMode*/, std::string* /*tripId*/) {
  vxApiLog("VXFcd_StartTrip %d", navigationMode);
}

int VXFcd_StopTrip() {
  vxApiLog("VXFcd_StopTrip");
  return VXFcd_IsInitialized() ? 1 : 0;
}

int VXFcd_AddPosition(const VxFcd::Location* /*location*/) {
  vxApiLog("VXFcd_AddPosition");
  return VXFcd_IsInitialized() ? 1 : 0;
}

int VXFcd_AddBarometerData(const VxFcd::BarometerData* /*data*/) {
  vxApiLog("VXFcd_AddBarometerData");
  return VXFcd_IsInitialized() ? 1 : 0;
}

void VXFcd_Finalize() {
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  if (fcd.collector != nullptr) {
    fcd.collector->shutdown();
    fcd.collector->stopThread();
  }
}

void VXFcd_Destroy() {
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  fcd.collector.reset();
}

std::shared_ptr<FcdCollector> VXFcd_Collector() {
  FcdModule& fcd = module();
  std::lock_guard guard(fcd.mutex);
  return fcd.collector;
}
