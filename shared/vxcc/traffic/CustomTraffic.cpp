/*
 * Parses a custom traffic text into flow speeds, incidents and per-segment routing delays, then
 * swaps the result into TrafficManager's custom stores under one lock. fetchCustomTraffic builds
 * the file address from the configured host and the current map version and downloads the file. It
 * parses the whole file, using a tile finder that queries the road tree. Only then does it replace
 * the stores and report the changed tiles. LineCursor hands lines to the parser, which sends each
 * one to the flow, incident or segment reader.
 */
#include "shared/vxcc/traffic/CustomTraffic.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/text/ScanFields.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/traffic/IncidentDelayFactor.h"
#include "shared/vxcc/traffic/IncidentPosition.h"
#include "shared/vxcc/traffic/TrafficAnswerFetch.h"
#include "shared/vxcc/traffic/TrafficClass.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficRequests.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"

namespace {

constexpr std::string_view kFlowLine = "Tile %d segment %d dir %d closed %d speed %d splitpoints 0";
// Each count is the number of fields its pattern must fill; a line that fills fewer is not used.
constexpr int kFlowFields = 5;
constexpr std::string_view kIncidentLine =
    "inc. id: %d gpsPos: %f %f roadName: %s description: %s type: %d closed: %d severity: %d "
    "delayMins: %f delayKms: %f noOfSegs: %d";
constexpr int kIncidentFields = 11;
constexpr std::string_view kSegmentLine = "t %d s %d d %d";
constexpr int kSegmentFields = 3;
// An incident belongs to the first road tile within this many metres of its position.
constexpr double kIncidentTileRadiusMetres = 1.0;

bool fitsInt32(int64_t value) {
  // Parsed values are checked with this before they are narrowed, so an out-of-range number is
  // rejected rather than wrapped.
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

// Hands out the text's lines one by one, skipping empty ones.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}

  bool next(std::string_view& line) {
    while (at_ < text_.size()) {
      std::size_t end = text_.find('\n', at_);
      if (end == std::string_view::npos) {
        end = text_.size();
      }
      line = text_.substr(at_, end - at_);
      // at_ moves past the line feed; on a last line without one it moves past the end, which ends
      // the loop.
      at_ = end + 1;
      // One trailing carriage return is dropped, so CRLF text reads like LF text; a line holding
      // only "\r" becomes empty and is skipped.
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      if (!line.empty()) {
        return true;
      }
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

void readFlowLine(std::string_view line, CustomTrafficContent& content) {
  int64_t tile = 0;
  int64_t segment = 0;
  int64_t direction = 0;
  int64_t bucket = 0;
  int64_t speed = 0;
  if (scanFields(line, kFlowLine, {&tile, &segment, &direction, &bucket, &speed}) != kFlowFields) {
    return;
  }
  // A line with a tile, segment, direction or speed out of range is dropped before it touches the
  // content.
  if (!TrafficManager::validateInput(TrafficManager::kTypeTrafficTileId, tile) ||
      !TrafficManager::validateInput(TrafficManager::kTypeSegmentId, segment) ||
      !TrafficManager::validateInput(TrafficManager::kTypeDir, direction) ||
      !TrafficManager::validateInput(TrafficManager::kTypeSpeed, speed)) {
    return;
  }
  const auto tileId = static_cast<uint32_t>(tile);
  // The linear search keeps changedTiles free of duplicates and in first-seen order.
  if (std::find(content.changedTiles.begin(), content.changedTiles.end(), tileId) ==
      content.changedTiles.end()) {
    content.changedTiles.push_back(tileId);
  }
  SegmentSpeeds& speeds = content.flow[static_cast<int32_t>(tile)];
  speeds.max_load_factor(1.0f);
  // Segment and direction share one key: segment 7 with direction 1 gives 7 << 1 | 1 = 15. A later
  // line for the same key overwrites the earlier one, with a single bucket and no split points.
  SegmentTraffic& traffic = speeds[static_cast<int32_t>(segment << 1 | direction)];
  traffic.splits.clear();
  traffic.buckets.assign(1, static_cast<uint8_t>(bucket & 0xff));
  traffic.speed = static_cast<int32_t>(speed);
}

bool readIncidentLine(std::string_view line, Incident& incident, int64_t& segmentLines) {
  int64_t id = 0;
  double longitude = 0.0;
  double latitude = 0.0;
  int64_t type = 0;
  int64_t closed = 0;
  int64_t severity = 0;
  double delayMins = 0.0;
  double delayKms = 0.0;
  // The fields follow the pattern's order: longitude comes before latitude, and the road name and
  // description go straight into the incident.
  const int filled =
      scanFields(line, kIncidentLine,
                 {&id, &longitude, &latitude, &incident.roadName, &incident.description, &type,
                  &closed, &severity, &delayMins, &delayKms, &segmentLines});
  // On a rejected line the caller moves on without taking any segment lines for it.
  if (filled != kIncidentFields || !fitsInt32(id) || !fitsInt32(severity)) {
    return false;
  }
  incident.id = static_cast<int32_t>(id);
  // A type outside int32 falls back to class 0 rather than being narrowed.
  incident.type = trafficClassBit(fitsInt32(type) ? static_cast<int>(type) : 0);
  incident.closed = closed != 0;
  incident.severity = static_cast<int32_t>(severity);
  incident.delayMins = static_cast<float>(delayMins);
  incident.delayKms = static_cast<float>(delayKms);
  placeIncident(incident, longitude, latitude);
  // A closed incident keeps the delay factor it started with; an open one gets a factor from its
  // delay minutes and kilometres.
  if (!incident.closed) {
    incident.delayFactor = incidentBaseDelayFactor(incident.delayMins, incident.delayKms);
  }
  return true;
}

void readSegmentLine(std::string_view line, Incident& incident, CustomTrafficContent& content) {
  int64_t tile = 0;
  int64_t segment = 0;
  int64_t direction = 0;
  if (scanFields(line, kSegmentLine, {&tile, &segment, &direction}) != kSegmentFields ||
      !fitsInt32(tile) || segment < 0 || segment > std::numeric_limits<int32_t>::max() / 2) {
    return;
  }
  TrafficSegmentRecord record;
  record.tileId = static_cast<int32_t>(tile);
  record.segmentIndex = static_cast<int32_t>(segment);
  // Any non-zero direction counts as 1.
  record.direction = direction != 0 ? 1 : 0;
  const int32_t key = record.segmentIndex << 1 | record.direction;
  // Every segment line adds a routing item with this incident's factor for that segment, so
  // several incidents on one segment are all kept, in order.
  content.segmentIncidents[record.tileId][key].push_back(
      CustomRoutingItem{incidentSegmentDelayFactor(incident, record), incident.id});
  incident.segments.push_back(std::move(record));
}

// The first road tile of the current map version at the position.
bool findRoadTile(MapAccess& access, double longitude, double latitude, int32_t& tileId) {
  // A box one metre around the position; when no box can be built, no tile is found.
  const std::optional<TileBox> box = navigationRect(longitude, latitude, kIncidentTileRadiusMetres);
  if (!box) {
    return false;
  }
  std::vector<uint32_t> ids;
  access.getRoadsTree(0).queryMode1(*box, 1, ids);
  if (ids.empty()) {
    return false;
  }
  // Only the first id the road tree returns is used.
  tileId = static_cast<int32_t>(ids.front());
  return true;
}

}  // namespace

CustomTrafficContent parseCustomTraffic(std::string_view text, const IncidentTileFinder& findTile) {
  CustomTrafficContent content;
  LineCursor lines(text);
  std::string_view line;
  while (lines.next(line)) {
    // Any non-empty line that does not start with 'i' is tried as a flow line; a segment line is
    // read as such only while an incident is taking its lines.
    if (line.front() != 'i') {
      readFlowLine(line, content);
      continue;
    }
    Incident incident;
    int64_t segmentLines = 0;
    if (!readIncidentLine(line, incident, segmentLines)) {
      continue;
    }
    // The count only says how many lines to take; nothing is reserved by it.
    for (int64_t taken = 0; taken < segmentLines && lines.next(line); ++taken) {
      readSegmentLine(line, incident, content);
    }
    int32_t tileId = 0;
    // An incident is dropped when there is no finder or no road tile at its position, but the
    // routing items its segment lines added stay in segmentIncidents.
    if (findTile && findTile(incident.longitude, incident.latitude, tileId)) {
      incident.tileId = tileId;
      content.incidents[tileId].push_back(std::move(incident));
    }
  }
  return content;
}

void TrafficManager::replaceCustomTraffic(CustomTrafficContent content) {
  // Swapping under the lock publishes the flow, the incidents and the segment items together; the
  // old stores move into content and are freed with it.
  std::lock_guard lock(customTrafficMutex_);
  customFlow_.swap(content.flow);
  customIncidents_.swap(content.incidents);
  customSegmentIncidents_.swap(content.segmentIncidents);
}

int32_t TrafficManager::fetchCustomTraffic(std::vector<uint32_t>& changedTiles) {
  if (!trafficConnectionAvailable()) {
    return kTrafficTileNotDone;
  }
  MapAccess* access = MapAccess::getInstance();
  // Without a map or with version 0 there is no file name to build, so the fetch counts as not
  // done.
  if (access == nullptr || access->currentVersion() == 0 || stopRequested()) {
    return kTrafficTileNotDone;
  }
  // Without a configured host there is no address: a development endpoint that can close any
  // road for routing is never built in.
  const std::string host = ServerSettings::getCustomTrafficHost();
  if (host.empty()) {
    return kTrafficTileNotDone;
  }
  // The file is named after the current map version, so each version reads its own file.
  const std::string url =
      "http://" + host + "/modtraffic-" + std::to_string(access->currentVersion()) + ".txt";
  engineLog(EngineLogModule::TrafficManager, "%s\n", url.c_str());
  std::unique_ptr<MemoryStream> body;
  const int32_t status = fetchTrafficAnswer(url, TrafficAnswerKind::kCustom, body);
  // Any status other than done is passed up unchanged; the body is read only after a done fetch.
  if (status != kTrafficTileDone) {
    return status;
  }
  // The whole file is read before anything is replaced, so routing never sees half of it.
  CustomTrafficContent content = parseCustomTraffic(
      std::string_view(reinterpret_cast<const char*>(body->start()), body->size()),
      [access](double longitude, double latitude, int32_t& tileId) {
        return findRoadTile(*access, longitude, latitude, tileId);
      });
  // A stop during parsing throws the parsed file away and leaves the stores as they were.
  if (stopRequested()) {
    return kTrafficTileNotDone;
  }
  // changedTiles is added to, not cleared, and gets only the flow lines' tiles, not the incidents'
  // tiles.
  changedTiles.insert(changedTiles.end(), content.changedTiles.begin(), content.changedTiles.end());
  replaceCustomTraffic(std::move(content));
  return kTrafficTileDone;
}
