/*
 * Flat setters for the host's engine callbacks. Each one hands setInterfaceCallback its own
 * function name, a fixed registry slot and the host's pointer. The slot, not the pointer's type,
 * decides which engine event reaches the host.
 */
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"

#include "shared/vxcc/base/callbacks/VXCallbackSetters.h"

void VX_SetDownloadCallback(VXDownloadCallback callback) {
  // Only this setter writes its slot with the registry qualifier. Otherwise the call is the same
  // as the others.
  setInterfaceCallback("VX_SetDownloadCallback", VXCallbackRegistry::kDownloadSlot, callback);
}

void VX_SetRequestRenderCallback(VXRequestRenderCallback callback) {
  // The first argument is the text of the API line, so it has to match the name of the function it
  // sits in.
  setInterfaceCallback("VX_SetRequestRenderCallback", kRequestRenderSlot, callback);
}

void VX_SetRouteCompleteCallback(VXRouteCompleteCallback callback) {
  setInterfaceCallback("VX_SetRouteCompleteCallback", kRouteCompleteSlot, callback);
}

void VX_SetServerLikeComputationCompleteCallback(VXServerLikeComputationCompleteCallback callback) {
  setInterfaceCallback("VX_SetServerLikeComputationCompleteCallback",
                       kServerLikeComputationCompleteSlot, callback);
}

void VX_SetOnlineRouteComputationHangingCallback(VXRouteComputationHangingCallback callback) {
  setInterfaceCallback("VX_SetOnlineRouteComputationHangingCallback",
                       kOnlineRouteComputationHangingSlot, callback);
}

// Several setters take the same VXNotifyCallback type, and only the slot each one passes keeps
// them apart. A setter copied from another must change its slot as well as its name.
void VX_SetAllRoutesCompletedCallback(VXNotifyCallback callback) {
  setInterfaceCallback("VX_SetAllRoutesCompletedCallback", kAllRoutesCompletedSlot, callback);
}

void VX_SetSearchCallback(VXNotifyCallback callback) {
  setInterfaceCallback("VX_SetSearchCallback", kSearchSlot, callback);
}

void VX_SetReroutingCallback(VXNotifyCallback callback) {
  setInterfaceCallback("VX_SetReroutingCallback", kReroutingSlot, callback);
}

void VX_SetMetadataIsReadyCallback(VXMetadataReadyCallback callback) {
  setInterfaceCallback("VX_SetMetadataIsReadyCallback", kMetadataIsReadySlot, callback);
}

void VX_SetNeedOnlineConnectionCallback(VXNotifyCallback callback) {
  setInterfaceCallback("VX_SetNeedOnlineConnectionCallback", kNeedOnlineConnectionSlot, callback);
}

void VX_SetAnimationsFinishedCallback(VXAnimationsFinishedCallback callback) {
  setInterfaceCallback("VX_SetAnimationsFinishedCallback", kAnimationsFinishedSlot, callback);
}

void VX_SetParseStyleCompleteCallback(VXParseStyleCompleteCallback callback) {
  setInterfaceCallback("VX_SetParseStyleCompleteCallback", kParseStyleCompleteSlot, callback);
}

void VX_SetUpdateMapVersionCallback(VXNotifyCallback callback) {
  setInterfaceCallback("VX_SetUpdateMapVersionCallback", kUpdateMapVersionSlot, callback);
}

void VX_SetTerrainTileForPositionDownloadedCallback(VXTerrainTileDownloadedCallback callback) {
  setInterfaceCallback("VX_SetTerrainTileForPositionDownloadedCallback",
                       kTerrainTileForPositionDownloadedSlot, callback);
}

void VX_SetGpsAccuracyChangedCallback(VXGpsAccuracyChangedCallback callback) {
  setInterfaceCallback("VX_SetGpsAccuracyChangedCallback", kGpsAccuracyChangedSlot, callback);
}
