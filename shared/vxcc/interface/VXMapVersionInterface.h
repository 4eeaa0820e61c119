#pragma once

#include <vector>

#include "shared/vxcc/base/VXCallbackTypes.h"
#include "shared/vxcc/data/MapVersionList.h"

// Map versions through the flat interface: checking for, listing, switching to,
// fetching metadata for and deleting them. Switches and deletions hold mapDataMutex.

// Online: 1 when a check started, 0 when one is pending; offline 0. Reports via slot 5.
int VX_UpdateMapVersion(int timeoutSeconds);
// 1 running, 0 newer list found, -1 up to date, -2 timed out.
int VX_UpdateMapVersionStatus();
int VX_GetLocalMapVersion();
void VX_GetLocalMapVersionList(std::vector<int>& versions);
void VX_GetRemoteMapVersionList(std::vector<MapVersionRecord>& records);
// False when the version is unlisted, needs a newer engine, or a switch did not make it
// current.
bool VX_UpdateToVersion(int version);
// 0 deletes every version older than the current one.
void VX_DeleteMapVersion(int version);
// 0 means the current version. Completion reaches the host through slot 11.
bool VX_DownloadMetadata(int version);
int VX_MetadataStatus(int version);
