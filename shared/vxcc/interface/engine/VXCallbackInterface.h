#pragma once

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"

// Registration of the host's callbacks. Each setter writes its API line and stores
// the pointer under its slot's mutex; null unregisters. A callback runs under its
// slot's mutex, so it must never call its own slot's setter.
void VX_SetDownloadCallback(VXDownloadCallback callback);
void VX_SetRequestRenderCallback(VXRequestRenderCallback callback);
void VX_SetRouteCompleteCallback(VXRouteCompleteCallback callback);
void VX_SetServerLikeComputationCompleteCallback(VXServerLikeComputationCompleteCallback callback);
void VX_SetOnlineRouteComputationHangingCallback(VXRouteComputationHangingCallback callback);
void VX_SetAllRoutesCompletedCallback(VXNotifyCallback callback);
void VX_SetSearchCallback(VXNotifyCallback callback);
// Slot 4: a computation that modifies the followed route has started.
void VX_SetReroutingCallback(VXNotifyCallback callback);
void VX_SetMetadataIsReadyCallback(VXMetadataReadyCallback callback);
// Slot 1: the engine needs an online connection; asked at most once per
// VX_SetNeedOnlineConnectionDelay while downloads are refused.
void VX_SetNeedOnlineConnectionCallback(VXNotifyCallback callback);
void VX_SetAnimationsFinishedCallback(VXAnimationsFinishedCallback callback);
void VX_SetParseStyleCompleteCallback(VXParseStyleCompleteCallback callback);
void VX_SetUpdateMapVersionCallback(VXNotifyCallback callback);
// Slot 29: an elevation tile asked for by VX_GetElevationAtPosition arrived (success 1) or
// failed (0), called on a download thread with the tile's id.
void VX_SetTerrainTileForPositionDownloadedCallback(VXTerrainTileDownloadedCallback callback);
// Slot 13: the GPS accuracy level changed (1 poor, 2 medium, 3 good), called on the engine
// thread that noticed it.
void VX_SetGpsAccuracyChangedCallback(VXGpsAccuracyChangedCallback callback);
