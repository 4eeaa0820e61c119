#include <cmath>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"

namespace {

Json::Value idList(const std::set<int32_t>& ids) {
  Json::Value list(Json::arrayValue);
  for (const int32_t id : ids)
    list.append(id);
  return list;
}

}  // namespace

void CRouteAsJson::writePages(const CRoute& route, uint32_t flags, Json::Value& target) const {
  using namespace RouteAnswerFlags;
  target = Json::Value(Json::arrayValue);
  // Each page's times are deltas against the time before them, across pages, so that the
  // running sum of the whole route gives back the rounded times.
  long previousTime = 0;
  for (const RoadPage& page : route.pages) {
    Json::Value& entry = target.append(Json::Value(Json::objectValue));
    entry["page"] = page.page;
    if (flags & kPageSegments) {
      if (!page.segDirs.empty()) {
        Json::Value& segDirs = entry["segDirs"] = Json::Value(Json::arrayValue);
        Json::Value& segTimes = entry["segTimes"] = Json::Value(Json::arrayValue);
        for (std::size_t i = 0; i < page.segDirs.size(); ++i) {
          segDirs.append(page.segDirs[i]);
          // A segment without its time keeps the time before it.
          const long time =
              i < page.segTimes.size() ? std::lround(page.segTimes[i]) : previousTime;
          segTimes.append(static_cast<Json::Int>(time - previousTime));
          previousTime = time;
        }
      }
    } else {
      entry["inSegDir"] = page.inSegDir;
      entry["outSegDir"] = page.outSegDir;
    }
    if ((flags & kFullTiles) && !page.crossPages.empty())
      entry["crossPages"] = idList(page.crossPages);
    if ((flags & kElevation) && (flags & kAnyTiles) && !page.terrain.empty())
      entry["terrain"] = idList(page.terrain);
  }
}
