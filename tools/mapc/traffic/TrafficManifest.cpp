/*
 * Turns the facts that `mapc traffic` gathered into one JSON document. trafficManifestJson writes
 * the top-level keys in a fixed order: version, situations, closed stretch, incidents, custom file
 * and dictionary, each built by a helper in the anonymous namespace. Flow and incident segments
 * become compact positional arrays, while everything else becomes keyed objects. The four pointers
 * in TrafficOutputFacts are dereferenced without a check, so roads, incidents, custom and
 * dictionary must all be set before the call. The text is indented by one space and ends with a
 * newline.
 */
#include "tools/mapc/traffic/TrafficManifest.h"

#include <json/json.h>

#include <memory>
#include <sstream>


namespace mapc {

namespace {

// The buckets that each tile's count object is seeded with, so that every listed bucket appears
// even when it counts zero.
constexpr int32_t kBuckets[] = {0, 1, 2, 3, 4, 255};

// Split positions as the answers carry them: the byte P of the fraction P / 256.
Json::Value splitBytes(const std::vector<float>& splits) {
  Json::Value out(Json::arrayValue);
  for (const float split : splits) {
    // The cast truncates rather than rounds: a split of 0.5 gives 128, and 0.3 gives 76 (76.8 cut
    // down).
    out.append(static_cast<int>(split * 256.0f));
  }
  return out;
}

Json::Value bucketList(const std::vector<uint8_t>& buckets) {
  Json::Value out(Json::arrayValue);
  for (const uint8_t bucket : buckets) {
    // A uint8_t is promoted to int here, so each bucket is written as a JSON number, not as a
    // character.
    out.append(bucket);
  }
  return out;
}

// [segment, direction, speed as stored, [split bytes], [buckets]]
Json::Value flowRecordJson(const TrafficSegmentRecord& record) {
  Json::Value out(Json::arrayValue);
  out.append(record.segmentIndex);
  out.append(record.direction);
  out.append(storedSpeed(record));
  out.append(splitBytes(record.splits));
  out.append(bucketList(record.buckets));
  return out;
}

// [tile, segment, direction, [split bytes], [buckets]]
Json::Value incidentSegmentJson(const TrafficSegmentRecord& record) {
  Json::Value out(Json::arrayValue);
  out.append(record.tileId);
  out.append(record.segmentIndex);
  out.append(record.direction);
  out.append(splitBytes(record.splits));
  out.append(bucketList(record.buckets));
  return out;
}

// Tiles come out in the order of the map's (tile id, level) keys, that is, by ascending tile id
// and then level.
Json::Value situationJson(const FlowSituation& situation, const SituationFlow& flow) {
  Json::Value out;
  out["timestamp"] = situation.timestamp;
  Json::Value tiles(Json::arrayValue);
  for (const auto& [key, records] : flow) {
    Json::Value tile;
    tile["tile"] = key.first;
    tile["level"] = key.second;
    Json::Value counts;
    for (const int32_t bucket : kBuckets) {
      counts[std::to_string(bucket)] = 0;
    }
    Json::Value segments(Json::arrayValue);
    for (const TrafficSegmentRecord& record : records) {
      // operator[] creates a missing key as null, and null reads as 0 through asInt. A bucket that
      // kBuckets lacks therefore still gets its own count, starting at 1.
      Json::Value& count = counts[std::to_string(countedBucket(record))];
      count = count.asInt() + 1;
      segments.append(flowRecordJson(record));
    }
    tile["buckets"] = counts;
    tile["segments"] = segments;
    tiles.append(tile);
  }
  out["tiles"] = tiles;
  return out;
}

Json::Value pointJson(const MercatorPosition& point) {
  Json::Value out;
  out["x"] = point.x;
  out["y"] = point.y;
  // Both world units and degrees are written, so a reader of the manifest needs no projection of
  // its own.
  const vec2<double> degrees = mercatorToGPS(point.x, point.y);
  out["longitude"] = degrees.x;
  out["latitude"] = degrees.y;
  return out;
}

Json::Value closedStretchJson(const TrafficRoads& roads, const ClosedStretch& stretch) {
  Json::Value out;
  out["tile"] = stretch.tileId;
  out["element"] = stretch.elementIndex;
  out["name"] = stretch.name;
  Json::Value segments(Json::arrayValue);
  for (const std::size_t index : stretch.segments) {
    // The stretch holds indices into roads.segments; the manifest writes each segment's index
    // within its road tile instead.
    segments.append(roads.segments[index].segmentIndex);
  }
  out["segments"] = segments;
  // front() and back() need a stretch with at least one segment, and end segments that have
  // points; the chosen stretch has two segments or more.
  out["start"] = pointJson(roads.segments[stretch.segments.front()].points.front());
  out["end"] = pointJson(roads.segments[stretch.segments.back()].points.back());
  return out;
}

Json::Value incidentJson(const Incident& incident) {
  Json::Value out;
  out["id"] = incident.id;
  out["tile"] = incident.tileId;
  out["type"] = incident.type;
  out["closed"] = incident.closed;
  out["openCode"] = incident.openCode;
  out["severity"] = incident.severity;
  out["x"] = incident.x;
  out["y"] = incident.y;
  out["longitude"] = incident.longitude;
  out["latitude"] = incident.latitude;
  out["delayMins"] = incident.delayMins;
  out["delayKms"] = incident.delayKms;
  out["roadName"] = incident.roadName;
  out["description"] = incident.description;
  Json::Value segments(Json::arrayValue);
  for (const TrafficSegmentRecord& segment : incident.segments) {
    segments.append(incidentSegmentJson(segment));
  }
  out["segments"] = segments;
  return out;
}

Json::Value customJson(const std::string& fileName, const CustomTrafficSample& custom) {
  Json::Value out;
  out["file"] = fileName;
  Json::Value flows(Json::arrayValue);
  for (const CustomFlowLine& line : custom.flows) {
    Json::Value flow;
    flow["tile"] = line.tileId;
    flow["segment"] = line.segmentIndex;
    flow["direction"] = line.direction;
    flow["bucket"] = line.bucket;
    flow["speed"] = line.speed;
    flows.append(flow);
  }
  out["flows"] = flows;
  Json::Value incidents(Json::arrayValue);
  for (const Incident& incident : custom.incidents) {
    Json::Value entry = incidentJson(incident);
    // Custom incidents are written without the "tile" key that the top-level incidents carry;
    // every other field matches incidentJson.
    entry.removeMember("tile");
    incidents.append(entry);
  }
  out["incidents"] = incidents;
  return out;
}

Json::Value dictionaryJson(
    const std::map<std::pair<int32_t, int32_t>, std::vector<DictionaryFileRecord>>& dictionary) {
  Json::Value out(Json::arrayValue);
  for (const auto& [key, codes] : dictionary) {
    Json::Value file;
    file["tile"] = key.first;
    file["level"] = key.second;
    // Each dictionary entry names the file it belongs to, derived from its tile and level.
    file["file"] = dictionaryFileName(key.first, key.second);
    Json::Value entries(Json::arrayValue);
    for (const DictionaryFileRecord& code : codes) {
      Json::Value entry;
      entry["code"] = code.code;
      // The element is the code's remainder modulo 4096; for example, code 8195 gives element 3.
      entry["element"] = code.code % 4096;
      Json::Value chain(Json::arrayValue);
      for (const DictionaryChainElement& element : code.entry.chain) {
        Json::Value link(Json::arrayValue);
        link.append(element.tileId);
        link.append(element.segmentIndex);
        link.append(element.direction);
        link.append(element.length);
        chain.append(link);
      }
      entry["chain"] = chain;
      entries.append(entry);
    }
    file["codes"] = entries;
    out.append(file);
  }
  return out;
}

}  // namespace

std::string trafficManifestJson(const TrafficOutputFacts& facts) {
  Json::Value root;
  root["version"] = facts.version;
  Json::Value situations;
  for (const auto& [situation, flow] : facts.situations) {
    // The key is the situation's one-character name, so 'b' becomes "b". A second situation with
    // the same name overwrites the first.
    situations[std::string(1, situation.name)] = situationJson(situation, flow);
  }
  root["situations"] = situations;
  root["closedStretch"] = closedStretchJson(*facts.roads, facts.incidents->closedStretch);
  Json::Value incidents(Json::arrayValue);
  for (const Incident& incident : facts.incidents->incidents) {
    incidents.append(incidentJson(incident));
  }
  root["incidents"] = incidents;
  root["custom"] = customJson(facts.customFileName, *facts.custom);
  root["dictionary"] = dictionaryJson(*facts.dictionary);
  Json::StreamWriterBuilder builder;
  // One space of indentation keeps the file readable while staying compact.
  builder["indentation"] = " ";
  return Json::writeString(builder, root) + "\n";
}

}  // namespace mapc
