/*
 * Writes the context part of a route answer. writeContext always writes the encoded profile code
 * and then calls writePenaltyDictionary. When the route input carries segment penalties,
 * writePenaltyDictionary also writes the route pieces under "ctxN", the distinct factors under
 * "dic" and the packed segment words under "segs". With no penalties, none of these three members
 * is written.
 */
#include <map>
#include <string>
#include <unordered_map>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/PenaltySegmentWords.h"

namespace {

// The one-way penalties overlaid by the both-way ones of the same segment, in segment
// order so that an answer's dictionary comes out the same every time.
std::map<int32_t, float> mergedPenalties(const SRouteSolverInput& input) {
  // Seeding from the one-way factors and then assigning through operator[] lets a both-way factor
  // replace a one-way factor of the same segment.
  std::map<int32_t, float> merged(input.oneWayFactors.begin(), input.oneWayFactors.end());
  for (const auto& [segment, factor] : input.bothWayFactors)
    merged[segment] = factor;
  return merged;
}

}  // namespace

void CRouteAsJson::writeContext(const CRoute& route, Json::Value& target) const {
  target["profileCode"] = static_cast<Json::UInt>(route.input.routeProfile.encodeProfileCode());
  writePenaltyDictionary(route, target);
}

void CRouteAsJson::writeCompactContext(const CRoute& route, Json::Value& target) const {
  const std::vector<RouteReference>& references = route.input.routeReferences;
  target["nbCtx"] = static_cast<Json::Int>(references.size());
  for (std::size_t i = 0; i < references.size(); ++i) {
    const RouteReference& reference = references[i];
    const std::string prefix = "ctx" + std::to_string(i);
    target[prefix + "S"] = reference.firstSegment;
    // DT keeps oneWay in its low three bits and the distance above them. For example, oneWay 1 and
    // distance 100 give 1 | 800 = 801.
    target[prefix + "DT"] = (static_cast<uint32_t>(reference.oneWay) & 7u) |
                            (static_cast<uint32_t>(reference.distance) << 3);
    target[prefix + "F"] = static_cast<double>(reference.factor);
  }
}

void CRouteAsJson::writePenaltyDictionary(const CRoute& route, Json::Value& context) const {
  const std::map<int32_t, float> merged = mergedPenalties(route.input);
  if (merged.empty())
    return;
  // Exact float equality names a dictionary entry: a NaN factor gets an entry each time.
  std::unordered_map<float, int32_t> indexOfFactor;
  std::vector<float> dictionary;
  std::set<PenalisedSegment> segments;
  for (const auto& [segment, factor] : merged) {
    // Only a factor not seen before gets a new index, equal to the dictionary's size at that
    // point. For example, segments 5→2.0, 7→1.5 and 9→2.0 give dic [2.0, 1.5] and pairs (5,0),
    // (7,1), (9,0).
    auto [entry, added] =
        indexOfFactor.try_emplace(factor, static_cast<int32_t>(dictionary.size()));
    if (added)
      dictionary.push_back(factor);
    segments.emplace(segment, entry->second);
  }
  // The route pieces are written only here, so an answer without penalties carries no "ctxN".
  writeCompactContext(route, context["ctxN"]);
  Json::Value& dic = context["dic"] = Json::Value(Json::arrayValue);
  for (const float factor : dictionary)
    dic.append(static_cast<double>(factor));
  Json::Value& segs = context["segs"] = Json::Value(Json::arrayValue);
  // The encoder is handed the dictionary size along with the segment and index pairs.
  for (const int32_t word : encodePenaltySegments(segments, dictionary.size()))
    segs.append(word);
}
