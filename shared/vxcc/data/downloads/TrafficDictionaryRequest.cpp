/*
 * Turns the traffic manager's ask for a segment dictionary into one download through the tile
 * downloader. The request's tile id is scaled into a key and its fc flag picks the functional
 * class. A name that is already pending is skipped; otherwise the file is queued. The pending test
 * and the queuing rebuild the same file name from version, key and class, so both refer to the
 * same pending entry.
 */
#include "shared/vxcc/data/downloads/TrafficDictionaryRequest.h"

#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/downloads/TileDownloader.h"

namespace {

// Serves both as the mask of the pending test and as the components the queued file is held for.
constexpr uint8_t kAllComponents = 255;
constexpr int kDictionaryPriority = 4;

// The key is divided back by 4, so the name carries the tile id: version 7, key 400 and class 3
// give "7/trafficdictionary/csegExp100FC3.bin".
std::string dictionaryName(uint32_t version, uint32_t key, int functionalClass) {
  return std::to_string(version) + "/trafficdictionary/csegExp" + std::to_string(key / 4) + "FC" +
         std::to_string(functionalClass) + ".bin";
}

}  // namespace

void requestTrafficDictionaryTile(TileDownloader& downloader, uint32_t version,
                                  const TrafficDictionaryRequest& request) {
  const uint32_t key = request.tileId * 4;
  // Any non-zero fc, for example 2, selects class 3; only 0 selects class 1.
  const int functionalClass = request.fc != 0 ? 3 : 1;
  // The test and the queuing lock separately; a request slipping in between is merged
  // into the pending one by the downloader.
  if (isTrafficDictionaryTilePending(downloader, version, key, functionalClass, kAllComponents)) {
    return;
  }
  downloadInrixTrafficDictionaryTile(downloader, version, key, functionalClass, kAllComponents);
}

bool isTrafficDictionaryTilePending(TileDownloader& downloader, uint32_t version, uint32_t key,
                                    int functionalClass, uint8_t componentMask) {
  return downloader.isPending(dictionaryName(version, key, functionalClass), componentMask);
}

void downloadInrixTrafficDictionaryTile(TileDownloader& downloader, uint32_t version, uint32_t key,
                                        int functionalClass, uint8_t components) {
  engineLog(EngineLogModule::HttpManager,
            "downloadInrixTrafficDictionaryTile version %d tile %d fc %d component %d",
            static_cast<int>(version), static_cast<int>(key / 4), functionalClass, components);
  // Offline nothing is queued; canDownload may then ask the host to go online.
  if (!downloader.canDownload()) {
    return;
  }
  DownloadRequest dictionary;
  dictionary.name = dictionaryName(version, key, functionalClass);
  dictionary.version = version;
  dictionary.kind = kDownloadTrafficDictionary;
  dictionary.components = components;
  downloader.request(dictionary, kDictionaryPriority);
}
