/*
 * Writes the traffic manager's state to a text file and reads it back. dumpTraffic writes a header
 * and a blank line, then flow and custom flow tiles. The "Incidents Dump" marker follows with
 * incident and custom incident tiles, then the "Incidents Routing Dump" marker with routing and
 * custom routing entries. readTrafficDump parses the sections in that order, each reader consuming
 * the line that ends its section. importTraffic stops every traffic thread and replaces the held
 * flow, incident, known-tile and routing state with what was read.
 */
#include "shared/vxcc/traffic/TrafficDump.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/text/ScanFields.h"
#include "shared/vxcc/traffic/IncidentPosition.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

constexpr std::string_view kIncidentsDump = "Incidents Dump";
constexpr std::string_view kIncidentsRoutingDump = "Incidents Routing Dump";
// The largest segment index a flow key's 15 bits can hold.
constexpr int64_t kLargestFlowSegment = 0x7fff;
constexpr int64_t kLargestRoutingSegment = 0xfff;
// Per entry; further split lines are still read, but their points are dropped.
constexpr std::size_t kMostSplitPoints = 255;

// ---- writing

void writeHeader(std::FILE* file, int32_t now) {
  // A time localtime_r cannot convert leaves the date empty; the reader skips this line anyway.
  const std::time_t seconds = now;
  std::tm local{};
  char date[64] = "";
  if (localtime_r(&seconds, &local) != nullptr) {
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &local);
  }
  std::fprintf(file, "Traffic Dump %s\n\n", date);
}

int signedByte(uint8_t value) {
  // Buckets print signed, so the no-data value 255 appears as -1, and the reader's cast to uint8_t
  // turns -1 back into 255.
  return static_cast<int8_t>(value);
}

void writeFlowTile(std::FILE* file, const TileTrafficInfo& tile) {
  std::fprintf(file, "Flow Tile %d\n", tile.tileId());
  std::fprintf(file, "Nr of segs %d\n", tile.entryCount());
  const std::span<const SplitPoint> points = tile.splitPoints();
  // The split points of all entries lie in one span, taken in entry order, splitCount at a time;
  // next never passes its end.
  std::size_t next = 0;
  for (const SegmentSpeedEntry& entry : tile.entries()) {
    std::fprintf(file, "%d %d %d %d\n", entry.key >> 1, entry.key & 1, entry.speed,
                 entry.splitCount);
    for (int i = 0; i < entry.splitCount && next < points.size(); ++i, ++next) {
      // Positions are in 1/255 steps: 51 is written as 0.200000.
      std::fprintf(file, "%f %d\n", points[next].position / 255.0, signedByte(points[next].bucket));
    }
    std::fprintf(file, "%d\n", signedByte(entry.lastBucket));
  }
}

void writeCustomFlowTile(std::FILE* file, int32_t tileId, const SegmentSpeeds& speeds) {
  std::fprintf(file, "Flow Tile %d\n", tileId);
  std::fprintf(file, "Nr of segs %d\n", static_cast<int>(speeds.size()));
  for (const auto& [key, traffic] : speeds) {
    // Custom segments carry no split points, only their first bucket as the single piece.
    std::fprintf(file, "%d %d %d 0\n", key >> 1, key & 1, traffic.speed);
    const uint8_t bucket = traffic.buckets.empty() ? kTrafficBucketNoData : traffic.buckets[0];
    std::fprintf(file, "%d\n", signedByte(bucket));
  }
}

void writeIncident(std::FILE* file, const Incident& incident) {
  std::fprintf(file, "inc id: %d, %f %f, %d, %d, %d, %f %f\n", incident.id, incident.longitude,
               incident.latitude, incident.type, incident.closed ? 1 : 0, incident.severity,
               incident.delayMins, incident.delayKms);
  std::fprintf(file, "%s\n", incident.roadName.c_str());
  std::fprintf(file, "%s\n", incident.description.c_str());
}

void writeRoutingEntry(std::FILE* file, int32_t key, double delayFactor, int32_t incidentId) {
  std::fprintf(file, "%d %d %f %d\n", key / 2, key & 1, delayFactor, incidentId);
}

// ---- reading

class DumpLines {
 public:
  explicit DumpLines(std::FILE* file) : file_(file) {}

  // The next line without its line end; false at the end of the file.
  bool next(std::string& line) {
    line.clear();
    int c = std::getc(file_);
    // False only when the file ends before a line starts; a last line without a line end is still
    // returned.
    if (c == EOF) {
      return false;
    }
    for (; c != EOF && c != '\n'; c = std::getc(file_)) {
      // A longer line keeps only its start, but the rest is consumed so the next call begins on
      // the next line.
      if (line.size() < kMaxTrafficDumpLineBytes) {
        line.push_back(static_cast<char>(c));
      }
    }
    // Strips the carriage return of lines ended CR LF.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    return true;
  }

 private:
  std::FILE* file_;
};

bool fitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

// A count line; one that does not parse counts 0.
int64_t readCount(DumpLines& lines, std::string& line, std::string_view format) {
  int64_t count = 0;
  if (!lines.next(line) || scanFields(line, format, {&count}) != 1) {
    return 0;
  }
  return count;
}

// A split position in 1/255 steps, rounded to the nearest so that the writer's six decimals
// come back as the step they were written from.
uint8_t splitPosition(double fraction) {
  // 0.200000 × 255 = 51.0 gives 51; values outside 0..1 clamp to 0 or 255, and NaN gives 0.
  const double steps = std::round(fraction * 255.0);
  return static_cast<uint8_t>(std::isnan(steps) ? 0 : std::clamp(steps, 0.0, 255.0));
}

struct FlowEntry {
  uint16_t key = 0;
  uint8_t speed = 0;
  std::vector<SplitPoint> splits;
  uint8_t lastBucket = kTrafficBucketNoData;
};

std::shared_ptr<const TileTrafficInfo> readFlowTileBody(DumpLines& lines, std::string& line,
                                                        int32_t tileId) {
  std::vector<FlowEntry> entries;
  std::unordered_map<uint16_t, std::size_t> byKey;
  const int64_t count = readCount(lines, line, "Nr of segs %d");
  // These live outside the loop, so a field a line lacks keeps the value from the line before.
  int64_t segment = 0;
  int64_t direction = 0;
  int64_t speed = 0;
  int64_t splitCount = 0;
  double fraction = 0.0;
  int64_t bucket = 0;
  for (int64_t i = 0; i < count && lines.next(line); ++i) {
    scanFields(line, "%d %d %d %d", {&segment, &direction, &speed, &splitCount});
    FlowEntry entry;
    entry.speed = static_cast<uint8_t>(speed);
    bool complete = true;
    // complete tells whether every split line was there; an entry cut short ends the tile.
    for (int64_t split = 0; split < splitCount && (complete = lines.next(line)); ++split) {
      scanFields(line, "%f %d", {&fraction, &bucket});
      if (entry.splits.size() < kMostSplitPoints) {
        entry.splits.push_back({splitPosition(fraction), static_cast<uint8_t>(bucket)});
      }
    }
    if (!complete || !lines.next(line)) {
      break;
    }
    scanFields(line, "%d", {&bucket});
    entry.lastBucket = static_cast<uint8_t>(bucket);
    // Skipped only after all its lines were read, so the reading stays in step.
    if (segment < 0 || segment > kLargestFlowSegment || (direction != 0 && direction != 1)) {
      continue;
    }
    // Segment 5, direction 1 gives key 11.
    entry.key = static_cast<uint16_t>(segment << 1 | direction);
    // A key seen twice keeps its first place but takes the later values.
    const auto [held, added] = byKey.emplace(entry.key, entries.size());
    if (added) {
      entries.push_back(std::move(entry));
    } else {
      entries[held->second] = std::move(entry);
    }
  }
  auto tile = std::make_shared<TileTrafficInfo>(tileId);
  for (const FlowEntry& entry : entries) {
    tile->append(entry.key, entry.speed, entry.splits, entry.lastBucket);
  }
  return tile;
}

void readFlowTiles(DumpLines& lines, std::string& line, TrafficDumpContent& content) {
  int64_t tileId = 0;
  // Ends at the marker, at a line that is not a flow tile header, or at a tile id beyond int32;
  // that line is consumed. Custom flow is written in the same form, so it comes back as ordinary
  // flow tiles.
  while (lines.next(line) && line != kIncidentsDump &&
         scanFields(line, "Flow Tile %d", {&tileId}) == 1 && fitsInt32(tileId)) {
    content.flowTiles.push_back(readFlowTileBody(lines, line, static_cast<int32_t>(tileId)));
  }
}

// Three lines: the numbers, the road name and the description. False at the end of the file.
bool readIncident(DumpLines& lines, std::string& line, int32_t tileId, IncidentTable& table) {
  if (!lines.next(line)) {
    return false;
  }
  int64_t id = 0;
  double longitude = 0.0;
  double latitude = 0.0;
  int64_t type = 0;
  int64_t closed = 0;
  int64_t severity = 0;
  double delayMins = 0.0;
  double delayKms = 0.0;
  const int filled =
      scanFields(line, "inc id: %d, %f %f, %d, %d, %d, %f %f",
                 {&id, &longitude, &latitude, &type, &closed, &severity, &delayMins, &delayKms});
  Incident incident;
  // The two text lines are read even when the numbers do not parse, so the next incident starts on
  // its own line.
  if (!lines.next(incident.roadName) || !lines.next(incident.description)) {
    return false;
  }
  // An incident without a usable id is skipped and reading goes on.
  if (filled < 1 || !fitsInt32(id)) {
    return true;
  }
  incident.id = static_cast<int32_t>(id);
  incident.tileId = tileId;
  incident.type = fitsInt32(type) ? static_cast<int32_t>(type) : 0;
  // Closed counts only when the line parsed at least as far as its field.
  incident.closed = filled >= 5 && closed != 0;
  incident.severity = fitsInt32(severity) ? static_cast<int32_t>(severity) : 0;
  incident.delayMins = static_cast<float>(delayMins);
  incident.delayKms = static_cast<float>(delayKms);
  placeIncident(incident, longitude, latitude);
  // An id read twice keeps the later incident.
  table.insert_or_assign(incident.id, std::move(incident));
  return true;
}

void readIncidentTiles(DumpLines& lines, std::string& line, TrafficDumpContent& content) {
  int64_t tileId = 0;
  int64_t count = 0;
  // The writer prints the count with %lu; it is read back here as a plain number.
  while (lines.next(line) && line != kIncidentsRoutingDump &&
         scanFields(line, "Incidents Tile %d %d", {&tileId, &count}) == 2 && fitsInt32(tileId)) {
    const auto tile = static_cast<int32_t>(tileId);
    // Custom incidents are written under the same tile header, so they join that tile's table;
    // incidentTileIds lists each tile once, in first-seen order.
    IncidentTable& table = content.incidentTiles[tile];
    if (std::find(content.incidentTileIds.begin(), content.incidentTileIds.end(),
                  static_cast<uint32_t>(tile)) == content.incidentTileIds.end()) {
      content.incidentTileIds.push_back(static_cast<uint32_t>(tile));
    }
    // A count larger than the lines left ends all incident reading at the file's end.
    for (int64_t i = 0; i < count; ++i) {
      if (!readIncident(lines, line, tile, table)) {
        return;
      }
    }
  }
}

void readIncidentRouting(DumpLines& lines, std::string& line, TrafficDumpContent& content) {
  int64_t tileId = 0;
  int64_t count = 0;
  int64_t segment = 0;
  int64_t direction = 0;
  double delayFactor = 0.0;
  int64_t incidentId = 0;
  // Ends at the file's end or the first line that is not a routing tile header. Entries of one
  // tile under several headers, such as custom ones, go into one list.
  while (lines.next(line) &&
         scanFields(line, "Incident Routing Tile %d %d", {&tileId, &count}) == 2 &&
         fitsInt32(tileId)) {
    std::vector<IncidentRoutingEntry>& entries = content.routing[static_cast<int32_t>(tileId)];
    for (int64_t i = 0; i < count && lines.next(line); ++i) {
      scanFields(line, "%d %d %f %d", {&segment, &direction, &delayFactor, &incidentId});
      // A segment past the routing key's 12 bits would land on another segment.
      if (segment < 0 || segment > kLargestRoutingSegment || (direction != 0 && direction != 1) ||
          !fitsInt32(incidentId)) {
        continue;
      }
      IncidentRoutingEntry entry;
      entry.key = static_cast<uint16_t>(segment << 1 | direction);
      entry.delayFactor = delayFactor;
      entry.incidentId = static_cast<int32_t>(incidentId);
      entries.push_back(entry);
    }
  }
}

}  // namespace

TrafficDumpContent readTrafficDump(std::FILE* file) {
  TrafficDumpContent content;
  DumpLines lines(file);
  std::string line;
  // The header line and the blank line after it; a file shorter than that gives empty content.
  if (!lines.next(line) || !lines.next(line)) {
    return content;
  }
  // The order matters: each reader starts after the line that ended the one before.
  readFlowTiles(lines, line, content);
  readIncidentTiles(lines, line, content);
  readIncidentRouting(lines, line, content);
  return content;
}

void TrafficManager::dumpTraffic(const std::string& path) {
  std::FILE* file = openRegularFileForWriting(path, false);
  if (file == nullptr) {
    engineLog(EngineLogModule::TrafficManager, "dumpTraffic: could not open file %s\n",
              path.c_str());
    return;
  }
  // Each lock is taken alone for its section, so the sections need not be one consistent moment.
  writeHeader(file, now());
  {
    std::lock_guard lock(flowTilesMutex_);
    for (const auto& [tileId, tile] : flowTiles_) {
      writeFlowTile(file, *tile);
    }
  }
  {
    std::lock_guard lock(customTrafficMutex_);
    for (const auto& [tileId, speeds] : customFlow_) {
      writeCustomFlowTile(file, tileId, speeds);
    }
  }
  {
    std::lock_guard lock(incidentTilesMutex_);
    // The marker lines tell the reader where flow and incident tiles end.
    std::fprintf(file, "%s\n", kIncidentsDump.data());
    for (const auto& [tileId, table] : incidentTiles_) {
      std::fprintf(file, "Incidents Tile %d %lu\n", tileId,
                   static_cast<unsigned long>(table->size()));
      for (const auto& [id, incident] : *table) {
        writeIncident(file, incident);
      }
    }
  }
  {
    std::lock_guard lock(customTrafficMutex_);
    for (const auto& [tileId, incidents] : customIncidents_) {
      // Written in the incident tiles' form, so an import reads them as ordinary incidents.
      std::fprintf(file, "Incidents Tile %d %d\n", tileId, static_cast<int>(incidents.size()));
      for (const Incident& incident : incidents) {
        writeIncident(file, incident);
      }
    }
  }
  {
    std::lock_guard lock(incidentRoutingMutex_);
    std::fprintf(file, "%s\n", kIncidentsRoutingDump.data());
    for (const auto& [tileId, routing] : incidentRouting_) {
      std::fprintf(file, "Incident Routing Tile %d %d\n", static_cast<int>(tileId),
                   static_cast<int>(routing->entries.size()));
      for (const IncidentRoutingEntry& entry : routing->entries) {
        writeRoutingEntry(file, entry.key, entry.delayFactor, entry.incidentId);
      }
    }
  }
  {
    std::lock_guard lock(customTrafficMutex_);
    for (const auto& [tileId, keys] : customSegmentIncidents_) {
      // A tile's count covers the items of all its keys, as the reader takes that many lines.
      std::size_t items = 0;
      for (const auto& [key, list] : keys) {
        items += list.size();
      }
      std::fprintf(file, "Incident Routing Tile %d %d\n", tileId, static_cast<int>(items));
      for (const auto& [key, list] : keys) {
        for (const CustomRoutingItem& item : list) {
          writeRoutingEntry(file, key, item.delayFactor, item.incidentId);
        }
      }
    }
  }
  std::fclose(file);
}

void TrafficManager::importTraffic(const std::string& path) {
  std::FILE* file = openRegularFileForReading(path);
  if (file == nullptr) {
    engineLog(EngineLogModule::TrafficManager, "importTraffic: could not open file %s\n",
              path.c_str());
    return;
  }
  // Read and closed before any thread is stopped; a file that cannot be opened changes nothing.
  TrafficDumpContent content = readTrafficDump(file);
  std::fclose(file);

  // The imported state is final: no thread may overwrite it.
  stopProducer_.store(true);
  stopCleaner_.store(true);
  stopConsumer_.store(true);
  stopCustomTraffic_.store(true);
  stop();

  // Segment lists come back from the routing entries, while incidents are asked for.
  if (isIncidentsEnabled()) {
    // Each routing entry adds a segment record to the incident with its id in the first incident
    // tile, in the map's order, that holds it.
    for (const auto& [routingTile, entries] : content.routing) {
      for (const IncidentRoutingEntry& entry : entries) {
        for (auto& [tileId, table] : content.incidentTiles) {
          const auto incident = table.find(entry.incidentId);
          if (incident == table.end()) {
            continue;
          }
          TrafficSegmentRecord segment;
          segment.tileId = routingTile;
          // Key 11 gives segment 5, direction 1.
          segment.segmentIndex = entry.key >> 1;
          segment.direction = entry.key & 1;
          incident->second.segments.push_back(std::move(segment));
          break;
        }
      }
    }
  }

  std::vector<int32_t> carriers;
  {
    std::lock_guard lock(flowTilesMutex_);
    flowTiles_.clear();
    for (std::shared_ptr<const TileTrafficInfo>& tile : content.flowTiles) {
      // The held flow tiles are replaced whole; tiles the dump lacks are gone.
      flowTiles_[static_cast<uint32_t>(tile->tileId())] = std::move(tile);
    }
    for (const uint32_t tileId : content.incidentTileIds) {
      // Only incident tiles that lookupTileMap answers with a non-negative tile lead to known
      // tiles.
      const int32_t carrier = lookupTileMap(static_cast<int32_t>(tileId));
      if (carrier >= 0) {
        carriers.push_back(carrier);
      }
    }
  }
  {
    std::lock_guard lock(incidentTilesMutex_);
    incidentTiles_.clear();
    for (auto& [tileId, table] : content.incidentTiles) {
      incidentTiles_[tileId] = std::make_shared<const IncidentTable>(std::move(table));
    }
  }
  {
    // Only these incident entries remain known, so imported flow tiles are not among the
    // clean-up's candidates.
    std::lock_guard lock(knownTilesMutex_);
    knownTiles_.clear();
    for (const int32_t carrier : carriers) {
      TrafficTileEntry known;
      known.fc = kTrafficIncidents;
      known.tileId = carrier;
      // Several incident tiles can share one tile; each is listed once.
      if (std::none_of(knownTiles_.begin(), knownTiles_.end(),
                       [&](const TrafficTileEntry& held) { return held.sameTile(known); })) {
        knownTiles_.push_back(known);
      }
    }
  }
  {
    std::lock_guard lock(incidentRoutingMutex_);
    incidentRouting_.clear();
    incidentRoutingBySource_.clear();
    std::vector<int32_t> affected;
    for (auto& [tileId, entries] : content.routing) {
      affected.push_back(tileId);
      // Without the incident tile that made them, each tile's entries stand for themselves.
      incidentRoutingBySource_[tileId][tileId] = std::move(entries);
    }
    mergeIncidentRouting(affected);
  }
  // Display observers hear of every incident tile the dump held, by the ids read.
  notifyEveryDisplayObserver(content.incidentTileIds);
}
