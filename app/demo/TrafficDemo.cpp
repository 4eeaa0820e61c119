/*
 * Fetches traffic for the map's road tiles from a host and reports what arrived.
 * writeTrafficVersionList writes the version list that names the host's flow and incident
 * services. writeTrafficDemo then centres the view on the harbour, puts the engine online with
 * flow and incidents drawn, and draws frames until every road tile has both a flow and an incident
 * tile or the frame limit is reached. It counts the segments per speed bucket and the incidents,
 * then asks the engine to dump its traffic info and checks that the file exists.
 */
#include "app/demo/TrafficDemo.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <ostream>
#include <vector>

#include "app/demo/DemoFrames.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/TileTrafficInfo.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/navigation/VXTrafficInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

constexpr double kHarbourLongitude = 7.4246;
constexpr double kHarbourLatitude = 43.7384;
constexpr float kTrafficZoom = 15.0f;
// Flow and incidents.
constexpr int32_t kFlowAndIncidents = 3;
// About 30 s of frames at the frames' pause.
constexpr int kTrafficFrameLimit = 750;
// Traffic tiles are road tiles of every level; a tree level has five bits.
constexpr int32_t kEveryRoadLevel = 31;
// Spans the whole int32 range, so the query returns road tiles anywhere.
constexpr TileBox kWorld{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

// The segment counts by bucket: closed, 1 to 4, no data.
using BucketCounts = std::array<int, 6>;
// Slots 0 to 4 are the bucket values themselves; slot 5 collects every higher value.
constexpr const char* kBucketNames[] = {"closed", "slow", "moderate", "steady", "free", "no data"};

// Without a map access the list stays empty, and trafficArrived then holds at once.
std::vector<uint32_t> roadTiles() {
  std::vector<uint32_t> ids;
  if (MapAccess* access = VXEngineState::instance().mapAccess) {
    access->getRoadsTree(0).queryMode1(kWorld, kEveryRoadLevel, ids);
  }
  return ids;
}

bool trafficArrived(TrafficManager& manager, const std::vector<uint32_t>& tiles) {
  // all_of answers true for an empty list; otherwise every tile needs both a flow tile and an
  // incident tile.
  return std::all_of(tiles.begin(), tiles.end(), [&manager](uint32_t tile) {
    return manager.getFlowTileForDisplay(tile) != nullptr &&
           manager.getIncidentTile(static_cast<int32_t>(tile)) != nullptr;
  });
}

// A segment's slot in BucketCounts: closed when any piece is, else its slowest piece with
// data, no data when none has.
std::size_t countedSlot(const SegmentSpeedEntry& entry, std::span<const SplitPoint> points) {
  // Takes the minimum bucket: lastBucket 3 with pieces 2 and 7 gives 2, "moderate"; lastBucket 9
  // with no pieces gives 9, counted as no data.
  uint8_t slowest = entry.lastBucket;
  for (const SplitPoint& point : points) {
    slowest = std::min(slowest, point.bucket);
  }
  return slowest <= 4 ? slowest : 5;
}

void countSegments(const TileTrafficInfo& tile, BucketCounts& counts) {
  // The split points of all entries sit in one array and are consumed in entry order.
  const std::span<const SplitPoint> points = tile.splitPoints();
  std::size_t first = 0;
  for (const SegmentSpeedEntry& entry : tile.entries()) {
    // splitCount is clamped to the points left, so subspan never runs past the end: 5 points with
    // 3 used and splitCount 4 take 2.
    const std::size_t count = std::min<std::size_t>(entry.splitCount, points.size() - first);
    ++counts[countedSlot(entry, points.subspan(first, count))];
    first += count;
  }
}

}  // namespace

bool writeTrafficVersionList(const std::filesystem::path& scratch, uint32_t version,
                             const std::string& host, std::ostream& err) {
  const std::filesystem::path path = scratch / "v1" / "version.txt";
  // trunc replaces any list already there.
  std::ofstream list(path, std::ios::binary | std::ios::trunc);
  // One line naming the version three times, with the flow and incident URLs built from `host`.
  list << version << " 0 http://127.0.0.1:9/ router " << version << " names " << version
       << " http://" << host << "/Traffic/2.0/VxTraffic/ http://" << host
       << "/Traffic/2.0/VxIncidents/\n";
  list.close();
  // Checking the stream after close catches a failure to open as well as to write.
  if (!list) {
    err << "yonderpicks: cannot write the map version list " << path.string() << '\n';
    return false;
  }
  return true;
}

bool writeTrafficDemo(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                      int height, const std::string& host, const std::filesystem::path& dump,
                      std::ostream& out, std::ostream& err) {
  VX_SetView3D(0);
  VX_SetViewPosition(kHarbourLongitude, kHarbourLatitude, 0, 0);
  VX_SetZoom(kTrafficZoom, 0, 0);
  VX_SetAngle(0.0f, 0, 0);
  // Traffic asks nothing while the engine is offline.
  VX_SetOnLine(1);
  VX_RenderTraffic(kFlowAndIncidents);
  const std::shared_ptr<TrafficManager> manager = TrafficManager::getInstance();
  if (manager == nullptr) {
    err << "yonderpicks: traffic did not start\n";
    return false;
  }
  const std::vector<uint32_t> tiles = roadTiles();
  // The result is not used: the counts below take whatever had arrived when drawing stopped.
  renderUntil(gl, target, width, height, [&] { return trafficArrived(*manager, tiles); },
              kTrafficFrameLimit);

  int flowTiles = 0;
  int incidentTiles = 0;
  std::size_t incidents = 0;
  BucketCounts counts{};
  // Tiles still missing a flow or incident tile are skipped; incidents sums the sizes of the
  // incident tables found.
  for (const uint32_t tile : tiles) {
    if (const auto flow = manager->getFlowTileForDisplay(tile)) {
      ++flowTiles;
      countSegments(*flow, counts);
    }
    if (const auto table = manager->getIncidentTile(static_cast<int32_t>(tile))) {
      ++incidentTiles;
      incidents += table->size();
    }
  }
  int segments = 0;
  for (const int count : counts) {
    segments += count;
  }
  out << "Traffic from " << host << ": " << flowTiles << " flow tiles (" << segments
      << " segments: ";
  // Prints each slot with its name, separated by commas, in slot order.
  for (std::size_t slot = 0; slot < counts.size(); ++slot) {
    out << (slot == 0 ? "" : ", ") << kBucketNames[slot] << ' ' << counts[slot];
  }
  out << "), " << incidentTiles << " incident tiles with " << incidents << " incidents\n";

  // Nothing is read back from the call, so the file's presence on disk is the only test of
  // success.
  VX_DumpTrafficInfo(dump.c_str());
  std::error_code error;
  if (!std::filesystem::is_regular_file(dump, error)) {
    err << "yonderpicks: the traffic dump " << dump.string() << " was not written\n";
    return false;
  }
  out << "Traffic dump written to " << dump.string() << '\n';
  return true;
}
