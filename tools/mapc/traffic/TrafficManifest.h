#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/traffic/TrafficSegmentRecord.h"
#include "tools/mapc/traffic/CustomTrafficSample.h"
#include "tools/mapc/traffic/FlowSituation.h"
#include "tools/mapc/traffic/TrafficIncidents.h"
#include "tools/trafficdata/DictionaryFileWriter.h"

namespace mapc {

// The flow answers of one situation: (tile id, level) → records.
using SituationFlow = std::map<std::pair<int32_t, int32_t>, std::vector<TrafficSegmentRecord>>;

// Everything `mapc traffic` wrote, for the manifest.
struct TrafficOutputFacts {
  uint32_t version = 0;
  std::vector<std::pair<FlowSituation, SituationFlow>> situations;
  const TrafficRoads* roads = nullptr;
  const TrafficIncidents* incidents = nullptr;
  const CustomTrafficSample* custom = nullptr;
  std::string customFileName;
  const std::map<std::pair<int32_t, int32_t>, std::vector<DictionaryFileRecord>>* dictionary = nullptr;
};

// The manifest's JSON text (MAPPING.md, "Traffic"): per situation its time stamp and per
// tile and level the records and their count by bucket, the closed stretch, the incidents,
// the custom file's lines and the dictionary codes.
std::string trafficManifestJson(const TrafficOutputFacts& facts);

}  // namespace mapc
