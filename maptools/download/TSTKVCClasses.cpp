/*
 * Collects the class descriptions of the download item, its region details and its download state
 * into one registry, which is built once on first use and shared after that.
 */
#include "maptools/download/TSTKVCClasses.h"

#include "maptools/download/TSTDownloadObjectHelper.h"
#include "maptools/download/TSTMapDownloadState.h"
#include "maptools/download/TSTMapRegionDetailsHelper.h"

const KVCClassRegistry& tstKVCClasses() {
  static const KVCClassRegistry registry{&TSTDownloadObjectHelper::kvcClassInfo,
                                         &TSTMapRegionDetailsHelper::kvcClassInfo,
                                         &TSTMapDownloadState::kvcClassInfo};
  return registry;
}
