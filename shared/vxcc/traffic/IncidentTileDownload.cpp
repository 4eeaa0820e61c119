// The incident tile download: one request to the incidents service, whose answer replaces
// the tile's incidents and the routing entries they make. The service answers "NO_UPDATE"
// for a tile that did not change since the time stamp the request sends.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/traffic/IncidentTileAnswer.h"
#include "shared/vxcc/traffic/IncidentTileContent.h"
#include "shared/vxcc/traffic/TrafficAnswerFetch.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"

int32_t TrafficManager::downloadIncidentTile(const TrafficTileEntry& request) {
  engineLog(EngineLogModule::TrafficManager, "DldIncidents tile %d fc %d...\n", request.tileId,
            request.fc);
  std::unique_ptr<MemoryStream> body;
  const int32_t fetched = fetchTileAnswer(request, TrafficAnswerKind::kIncidents, body);
  if (fetched != kTrafficTileDone) {
    return fetched;
  }
  std::vector<Incident> incidents;
  int32_t timestamp = 0;
  int32_t header = 0;
  const int32_t status =
      parseIncidentTileResponse({body->start(), body->size()}, incidents, timestamp, header);
  if (stopRequested()) {
    return kTrafficTileNotDone;
  }
  engineLog(EngineLogModule::TrafficManager, "TIME = %ld, result = %d",
            static_cast<long>(timestamp), status);
  if (status != kTrafficTileDone) {
    return status;
  }
  IncidentTileContent content = buildIncidentTile(request.tileId, std::move(incidents));
  if (content.unroutableSegments > 0) {
    // A routing key holds 12 bits of segment index: a larger one would put the delay on
    // another segment.
    engineLog(EngineLogModule::TrafficManager,
              "Incident tile %d: %d segments past index 4095 left out of routing\n", request.tileId,
              content.unroutableSegments);
  }
  publishIncidentTile(request.tileId, std::move(content));
  return stopRequested() ? kTrafficTileNotDone : kTrafficTileDone;
}
