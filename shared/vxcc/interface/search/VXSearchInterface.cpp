/*
 * Stores the search-from-files flag atomically in the engine's map search after logging the call;
 * without a map search nothing is stored.
 */
#include "shared/vxcc/interface/search/VXSearchInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/search/MapSearch.h"
#include "shared/vxcc/state/VXEngineState.h"

void VX_SetSearchFromFiles(int fromFiles) {
  vxApiLog("VX_SetSearchFromFiles %d", fromFiles);
  if (MapSearch* search = VXEngineState::instance().mapSearch) {
    search->searchFromFiles.store(fromFiles != 0);
  }
}
