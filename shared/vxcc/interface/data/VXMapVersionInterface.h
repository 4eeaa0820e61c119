#pragma once

#include <functional>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/data/versions/MapVersionList.h"

struct VXEngineState;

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

// Under mapDataMutex, with the engine's map access built: every component that reads the
// map version slots lets go of them (visible tiles, route calculation, search, matcher),
// `whileStopped` runs, the versions are re-read into the slots and the renderer and matcher
// take the data up again. The search stays stopped; its caller restarts it. Version switches
// and package installs into a version not yet loaded both reload through here.
void reloadMapVersionsStopped(VXEngineState& state, const std::function<void()>& whileStopped);
