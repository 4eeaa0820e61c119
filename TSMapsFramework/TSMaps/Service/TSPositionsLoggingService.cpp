/*
 * Forwards position logging to the engine's logging functions, using fixed engine slots for the
 * device's log and the simulated drive's companion. Starting builds the file name from the path
 * and type, then stops and restarts the slot; waypoints, pause, resume and stop act on the device
 * slot alone.
 */
#include "TSMapsFramework/TSMaps/Service/TSPositionsLoggingService.h"

#include "shared/vxcc/interface/navigation/VXPositionLoggingInterface.h"

namespace {

constexpr int kDeviceSlot = 0;
constexpr int kSimulationSlot = 2;

}  // namespace

TSPositionsLoggingService& TSPositionsLoggingService::sharedInstance() {
  static TSPositionsLoggingService instance;
  return instance;
}

bool TSPositionsLoggingService::startLoggingPositionsToFileAtPath(
    const std::optional<std::string>& path, int loggingType) {
  if (!path.has_value()) {
    return false;
  }
  // For the path "/tmp/drive" a GPX log goes to "/tmp/drive.gpx" and every other type to
  // "/tmp/drive.log".
  const std::string file = *path + (loggingType == kLoggingTypeGpx ? ".gpx" : ".log");
  if (loggingType == kLoggingTypeTextWithSimulation) {
    const std::string companion = file + "sim";
    // Stopping first lets a new start replace a companion that is still running.
    VX_StopLoggingPositions(kSimulationSlot);
    VX_StartLoggingPositions(companion.c_str(), kSimulationSlot);
  }
  VX_StopLoggingPositions(kDeviceSlot);
  // The answer is the device log's start alone; the companion's start result is not part of it.
  return VX_StartLoggingPositions(file.c_str(), kDeviceSlot);
}

bool TSPositionsLoggingService::addWaypointToCurrentLoggingFile(const TSCoordinate& coordinate) {
  VXLogWaypoint waypoint;
  waypoint.latitude = coordinate.latitude();
  waypoint.longitude = coordinate.longitude();
  waypoint.altitude = coordinate.altitude();
  waypoint.name = coordinate.name();
  waypoint.description = coordinate.description();
  return VX_AddPOILoggingPositions(waypoint, kDeviceSlot);
}

bool TSPositionsLoggingService::pauseLoggingPositions() {
  return VX_PauseLoggingPositions(kDeviceSlot);
}

bool TSPositionsLoggingService::resumeLoggingPositions() {
  return VX_ResumeLoggingPositions(kDeviceSlot);
}

bool TSPositionsLoggingService::stopLoggingPositions() {
  return VX_StopLoggingPositions(kDeviceSlot);
}
