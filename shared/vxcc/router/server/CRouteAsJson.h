#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/base/geometry/BBox2.h"
#include "shared/vxcc/base/projection/Mercator.h"

class CDriveHull;
class SRouteSolverInput;
struct ServerRouteResult;
struct ViaPointEntry;
class CRoute;
class CRouterOutput;
struct RequestResult;

// The route server's JSON answer, written from routes and reachable areas computed here
// in the very form the route server writes it. It keeps no state: one instance serves any
// number of answers from any thread, as long as nobody changes the route it reads.
class CRouteAsJson {
 public:
  // Reachable-area forms.
  static constexpr int32_t kGeographicForm = 1;
  static constexpr int32_t kMercatorForm = 0;

  // root["route"] for the main route (index 0), root["alternate<index>"] for the others;
  // `flags` are RouteAnswerFlags.
  void writeRoute(const CRoute& route, Json::Value& root, int32_t alternativeIndex,
                  uint32_t flags) const;
  // root["driveHull"] in the geographic form (1) or the Mercator form (anything else).
  void writeDriveHull(const std::shared_ptr<CDriveHull>& hull, Json::Value& root,
                      int32_t form) const;
  // root["echo"]: the build, the current map version and the message unless it is empty.
  void writeEcho(const std::string& message, Json::Value& root) const;
  // root["status"].
  void writeStatus(const RequestResult& result, Json::Value& root) const;
  // An array of the incidents of the ids as the traffic manager holds them; null for no id,
  // unchanged without a traffic manager.
  void writeIncidents(Json::Value& target, const std::vector<int32_t>& incidentIds) const;

  // The parts of a route object, each filling the member it is given.
  void writeProfileEcho(const CRoute& route, Json::Value& target) const;
  // "mercBBox" of a route or a reachable area.
  void writeMercatorBox(const CRouterOutput& output, Json::Value& target) const;
  void writeViaInfo(const CRoute& route, Json::Value& target) const;
  void writeContext(const CRoute& route, Json::Value& target) const;
  void writeCompactContext(const CRoute& route, Json::Value& target) const;
  // "dic" and "segs" of the route input's penalties into the context object.
  void writePenaltyDictionary(const CRoute& route, Json::Value& context) const;
  void writePages(const CRoute& route, uint32_t flags, Json::Value& target) const;
  void writeSummary(const CRoute& route, Json::Value& target) const;
  void writeAdvice(const CRoute& route, Json::Value& target) const;
  void writeRouteIncidents(const CRoute& route, Json::Value& target) const;
  void writeCorridorPages(const CRoute& route, Json::Value& target) const;
  void writeGeoPoints(const CRoute& route, Json::Value& target) const;
  void writeGeoPointsWithElevation(const CRoute& route, Json::Value& target) const;
  // "gpsBBox" of a route or a reachable area.
  void writeGeoBox(const CRouterOutput& output, Json::Value& target) const;
  void writeMortonPoints(const CRoute& route, Json::Value& target) const;
  void writeMercatorPoints(const CRoute& route, Json::Value& target) const;
  void writeElevations(const CRoute& route, Json::Value& target) const;
  void writeCountries(const CRoute& route, uint32_t flags, Json::Value& target) const;
  void writeSegments(const CRoute& route, Json::Value& target) const;

  // The parts of a reachable-area object.
  void writeContourSizes(const CDriveHull& hull, Json::Value& target) const;
  void writeGeoPointList(const CDriveHull& hull, Json::Value& target) const;
  void writeMercatorPointList(const CDriveHull& hull, Json::Value& target) const;

  // Readers of a route server's answer, already parsed. None throws: each reports its
  // outcome and logs why it refused a member. A number must be of the JSON type its member
  // asks for and fit the field it fills; "an int" is a signed integer exactly, "integral"
  // also an unsigned one or a boolean, "numeric" also a real.

  // 600, 690 for an answer that cannot be read, or the answer's own api code; `parts` are
  // ServerAnswerParts. `results` (empty on entry) ends with one entry per route read.
  int32_t readRouteAnswer(const Json::Value& root, uint32_t parts,
                          const SRouteSolverInput& request,
                          std::vector<ServerRouteResult>& results) const;
  // One route object; the request's via points name the via points it reports.
  bool readRoute(const Json::Value& route, uint32_t parts,
                 const std::vector<ViaPointEntry>& requestViaPoints,
                 ServerRouteResult& result) const;
  // 600, 690, or the answer's own api code; the area keeps what was read before a failure.
  int32_t readDriveHullAnswer(const Json::Value& root,
                              const std::shared_ptr<CDriveHull>& hull) const;

  // The parts of a route object, each reading its member of `route` into the result.
  bool readMercatorPoints(const Json::Value& route, ServerRouteResult& result) const;
  bool readViaInfo(const Json::Value& route, const std::vector<ViaPointEntry>& requestViaPoints,
                   ServerRouteResult& result) const;
  bool readContext(const Json::Value& route, ServerRouteResult& result) const;
  bool readCompactContext(const Json::Value& context, ServerRouteResult& result) const;
  // "dic" of the context object.
  bool readPenaltyDictionary(const Json::Value& context, std::vector<float>& factors) const;
  bool readPages(const Json::Value& route, ServerRouteResult& result) const;
  bool readCorridorPages(const Json::Value& route, ServerRouteResult& result) const;
  bool readCountries(const Json::Value& route, ServerRouteResult& result) const;
  bool readAdvisor(const Json::Value& route, ServerRouteResult& result) const;
  bool readSummary(const Json::Value& route, ServerRouteResult& result) const;
  bool readIncidents(const Json::Value& route, ServerRouteResult& result) const;
  // "mercBBox" of a route or an answer's root, else its "gpsBBox".
  bool readMercatorBox(const Json::Value& object, BBox2<MercatorPosition>& box) const;
  bool readGeoBox(const Json::Value& object, BBox2<MercatorPosition>& box) const;
};
