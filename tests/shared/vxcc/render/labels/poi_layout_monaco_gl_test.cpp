// The POI layout job over Monaco through the engine on a GL thread, with the day style: the
// clusters of the densest place block and their tap, and the stable place names that keep
// their places while the view moves a little. Places are found in the decoded tiles.
// Each test is a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/render/frame/FramePassObserver.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tests/shared/vxcc/render/labels/DecodedPlaces.h"

namespace {

// Never clustered, and the only codes laid out in 3D.
constexpr std::array<int32_t, 16> kUnclusteredCodes{69,  82,  120, 193, 197, 211, 223, 313,
                                                    382, 383, 393, 413, 415, 416, 417, 418};
constexpr std::array<int32_t, 2> kStableCodes{69, 197};
constexpr double kTapRadius = 12.0;

bool isOneOf(std::span<const int32_t> codes, int32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// What the frame's label jobs left at the join, before the draws take it.
class JoinProbe : public FramePassObserver {
 public:
  explicit JoinProbe(MapLabelPasses& passes) : passes_(passes) {}
  void frameStarted() override {}
  void passEnded(Pass pass) override {
    if (pass != kJoinWait) {
      return;
    }
    ClusterLayer& clusters = VXEngineState::instance().renderer->clusterLayer();
    const ClusterBadgeBatch& badges =
        clusters.mapPoiLayer().badges[ClusterLayerNode::kMapPoiBadges];
    badgeTexts = badges.texts;
    badgePositions = badges.positions;
    iconTextures.clear();
    for (const IconBatch& batch : passes_.mainIcons()) {
      iconTextures.insert(batch.key);
    }
  }

  std::vector<std::string> badgeTexts;
  std::vector<vec2<float>> badgePositions;
  std::set<int32_t> iconTextures;

 private:
  MapLabelPasses& passes_;
};

class PoiLayoutMonacoTest : public MonacoEngineGLTest {
 protected:
  PoiLayoutMonacoTest()
      : MonacoEngineGLTest(
            MonacoEngineOptions{.log = false, .worldTextures = false, .displayDensity = 0}) {}

  void SetUp() override {
    MonacoEngineGLTest::SetUp();
    passes = &renderer().mapLabelPasses();
    places = decodedPlaces(*VXEngineState::instance().mapAccess, monaco.cacheFolder());
    ASSERT_FALSE(places.empty());
  }

  void TearDown() override {
    renderer().setFramePassObserver(nullptr);
    MonacoEngineGLTest::TearDown();
  }

  static std::shared_ptr<const StyleContent> content() {
    return VXEngineState::instance().currentStyle.load()->snapshot();
  }

  // The code's record at the zoom draws an icon, so its places may cluster.
  static bool hasIcon(int32_t code, int zoom) {
    const auto record = VXEngineState::instance().currentStyle.load()->findStyle(
        StyleCollection::StyleMap::Styles, static_cast<uint16_t>(code),
        static_cast<uint16_t>(zoom));
    return record != nullptr && record->iconFlag && record->point.iconTexture != nullptr;
  }

  // Shown with an icon at the zoom and clustered.
  static bool clusteredCode(int32_t code, int zoom) {
    const auto& shown = content()->poiCodes[static_cast<std::size_t>(zoom)];
    return std::find(shown.begin(), shown.end(), code) != shown.end() &&
           !isOneOf(kUnclusteredCodes, code) && hasIcon(code, zoom);
  }

  // Frames at the display's pace until the selector's worker built every visible tile and
  // the place layout found all of them.
  bool renderUntilLaidOut() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      render();
    } while ((renderer().lastFrame().missingTiles != 0 || passes->layoutIncomplete()) &&
             std::chrono::steady_clock::now() < deadline);
    return renderer().lastFrame().missingTiles == 0 && !passes->layoutIncomplete();
  }

  void showAt(double x, double y, float zoom) {
    VX_SetZoom(zoom, 0, 0);
    const vec2<double> gps = mercatorToGPS(x, y);
    VX_SetViewPosition(gps.x, gps.y, 0, 0);
  }

  // The labels of the place tiles in the cache whose anchors lie in the box.
  std::vector<MapLabel> tileLabelsIn(const MercatorBox& box, int zoom) {
    std::vector<MapLabel> labels;
    for (const uint32_t id : renderer().poiTiles().keys()) {
      const auto tile = renderer().poiTiles().get(id, false);
      if (tile == nullptr) {
        continue;
      }
      std::lock_guard lock(tile->lock);
      for (const auto& [code, tree] : tile->labelTrees) {
        if (tree == nullptr || !clusteredCode(code, zoom)) {
          continue;
        }
        std::vector<MapLabel*> found;
        tree->query(box, found);
        for (const MapLabel* label : found) {
          labels.push_back(*label);
        }
      }
    }
    return labels;
  }

  // The frame's place area grown by the label-area factor, as the job queries it.
  MercatorBox queryBox() {
    MercatorBox box = renderer().frameView().visibleAreas[5];
    const auto grow = [](int32_t& low, int32_t& high, float factor) {
      const int64_t n = static_cast<int64_t>(high) + 1 - low;
      const int64_t c = low + n / 2;
      const auto m = static_cast<int64_t>(static_cast<double>(n) * factor);
      low = static_cast<int32_t>(c - m / 2);
      high = static_cast<int32_t>(c + m / 2);
    };
    grow(box.minX, box.maxX, renderer().labelAreaFactor());
    grow(box.minY, box.maxY, renderer().labelAreaFactor());
    return box;
  }

  MapLabelPasses* passes = nullptr;
  std::vector<DecodedPlace> places;
};

TEST_F(PoiLayoutMonacoTest, TheDensestPlaceBlockClustersAndATapFindsTheCluster) {
  constexpr int kZoom = 17;
  const auto [centre, count] = densestPlaces(places, kSide, [](const DecodedPlace& place) {
    return clusteredCode(place.category, kZoom);
  });
  ASSERT_GT(count, 2);
  showAt(centre.x, centre.y, static_cast<float>(kZoom));
  JoinProbe probe(*passes);
  renderer().setFramePassObserver(&probe);
  ASSERT_TRUE(renderUntilLaidOut());
  render();

  EXPECT_GT(passes->poiCandidateCount(0), 0u);
  EXPECT_LE(passes->poiCandidateCount(0), 800u);
  EXPECT_LE(passes->poiCandidateCount(1), 800u);

  // A cluster of two or more visible places, drawn with its count badge beside it.
  const ClusterGrid& grid = renderer().clusterLayer().mapPoiLayer().grid;
  const VXViewState& view = renderer().frameView();
  const GridCluster* shown = nullptr;
  for (const auto& cluster : grid.clusters()) {
    if (cluster->visibleCount() < 2) {
      continue;
    }
    const std::string text =
        cluster->visibleCount() >= 10 ? "+" : std::to_string(cluster->visibleCount());
    // Badges stand in device pixels from the view centre, a plate's offset from the icon.
    const double x = (cluster->worldX - view.centerX) * view.scale * view.density;
    const double y = (cluster->worldY - view.centerY) * view.scale * view.density;
    for (std::size_t i = 0; i < probe.badgeTexts.size() && shown == nullptr; ++i) {
      if (probe.badgeTexts[i] == text &&
          std::hypot(probe.badgePositions[i].x - x, probe.badgePositions[i].y - y) < 20.0) {
        shown = cluster.get();
      }
    }
  }
  ASSERT_NE(shown, nullptr) << probe.badgeTexts.size() << " badges";
  EXPECT_EQ(probe.iconTextures.count(ClusterGrid::kClusterIconCode), 1u) << "the badge plate";

  // Every place of a clustered code in the query box stands alone, in a cluster, or hidden
  // behind a place of its name and code that does.
  const std::vector<MapLabel> labels = tileLabelsIn(queryBox(), kZoom);
  ASSERT_FALSE(labels.empty());
  const auto published = [&grid](const MapLabel& label) {
    const int32_t x = saturatingTruncate(label.anchorX);
    const int32_t y = saturatingTruncate(label.anchorY);
    return grid.isSingle(x, y) ||
           grid.findCluster(x, y, ClusterItem::kMapPlace, 0, label.categoryCode) != nullptr;
  };
  for (const MapLabel& label : labels) {
    const bool hiddenTwin = std::any_of(labels.begin(), labels.end(), [&](const MapLabel& other) {
      return other.name == label.name && other.categoryCode == label.categoryCode &&
             published(other);
    });
    EXPECT_TRUE(published(label) || hiddenTwin) << label.name << " " << label.categoryCode;
  }

  // The tap at the cluster's centre answers its visible members; twice the radius away from
  // every cluster, nothing.
  double screenX = 0.0;
  double screenY = 0.0;
  renderer().frameView().mercatorToScreen(shown->worldX, shown->worldY, screenX, screenY);
  std::map<int, VXClusterPOIs> found;
  ASSERT_EQ(VX_GetAllLayersClustersPOIs(screenX, screenY, &found, kTapRadius), 1);
  ASSERT_EQ(found.count(0), 1u);
  const VXClusterPOIs& hit = found.at(0);
  EXPECT_FALSE(hit.isCustomPOICluster);
  std::multiset<std::string> members;
  for (const ClusterItem& member : shown->members) {
    if (!member.hidden) {
      members.insert(member.name);
    }
  }
  std::multiset<std::string> answered;
  for (const VXMapPOIInfo& poi : hit.mapPOIs) {
    answered.insert(poi.name);
    const vec2<double> at = gpsToMercator(poi.longitude, poi.latitude);
    const bool atMember =
        std::any_of(shown->members.begin(), shown->members.end(), [&at](const ClusterItem& member) {
          return std::abs(member.x - at.x) <= 1.0 && std::abs(member.y - at.y) <= 1.0;
        });
    EXPECT_TRUE(atMember) << poi.name;
  }
  EXPECT_EQ(answered, members);
  // The member the cluster stands at.
  ASSERT_LT(hit.selectedIndex, hit.mapPOIs.size());
  const VXMapPOIInfo& selected = hit.mapPOIs[hit.selectedIndex];
  const vec2<double> selectedAt = gpsToMercator(selected.longitude, selected.latitude);
  EXPECT_LE(std::abs(selectedAt.x - shown->worldX), 1.0);
  EXPECT_LE(std::abs(selectedAt.y - shown->worldY), 1.0);

  const double scale = renderer().frameView().scale;
  bool tappedBeside = false;
  for (int step = 0; step < 8 && !tappedBeside; ++step) {
    const double angle = step * M_PI / 4.0;
    const double x = shown->worldX + std::cos(angle) * 2.0 * kTapRadius / scale;
    const double y = shown->worldY + std::sin(angle) * 2.0 * kTapRadius / scale;
    const bool clear =
        std::none_of(grid.clusters().begin(), grid.clusters().end(), [&](const auto& cluster) {
          return std::hypot(cluster->worldX - x, cluster->worldY - y) * scale <= kTapRadius;
        });
    if (!clear) {
      continue;
    }
    tappedBeside = true;
    renderer().frameView().mercatorToScreen(x, y, screenX, screenY);
    std::map<int, VXClusterPOIs> beside;
    EXPECT_EQ(VX_GetAllLayersClustersPOIs(screenX, screenY, &beside, kTapRadius), 0);
    EXPECT_TRUE(beside.empty());
  }
  EXPECT_TRUE(tappedBeside);
}

TEST_F(PoiLayoutMonacoTest, StablePlaceNamesKeepTheirPlaceWhileTheZoomLevelStays) {
  // A town or suburb of the data, near the middle of the view.
  const auto stable = std::find_if(places.begin(), places.end(), [](const DecodedPlace& place) {
    return isOneOf(kStableCodes, place.category) && !place.name.empty();
  });
  ASSERT_NE(stable, places.end());
  const auto retained = [this, &stable]() {
    const std::vector<MapLabel>& labels = passes->retainedLabels();
    return std::find_if(labels.begin(), labels.end(), [&stable](const MapLabel& label) {
      return saturatingTruncate(label.anchorX) == stable->x &&
             saturatingTruncate(label.anchorY) == stable->y;
    });
  };
  showAt(stable->x, stable->y, 15.3f);
  ASSERT_TRUE(renderUntilLaidOut());
  ASSERT_NE(retained(), passes->retainedLabels().end()) << stable->name;
  EXPECT_EQ(retained()->priorityOffset, PoiLabelBatch::kPlacedPriorityOffset);

  // 15 pixels to the side and a little closer: the name is laid out again ahead of the new
  // candidates.
  const std::size_t before = passes->retainedLabels().size();
  const double step = 15.0 / renderer().frameView().scale;
  showAt(stable->x + step, stable->y, 15.6f);
  render();
  EXPECT_EQ(passes->retainedLaidOut(), before);
  ASSERT_NE(retained(), passes->retainedLabels().end());

  // A new zoom level lays out the candidates alone.
  showAt(stable->x + step, stable->y, 16.0f);
  render();
  EXPECT_EQ(passes->retainedLaidOut(), 0u);
  ASSERT_TRUE(renderUntilLaidOut());
  ASSERT_NE(retained(), passes->retainedLabels().end());

  // Without any place tile the retained names are laid out again, and another frame is
  // asked for.
  const std::size_t kept = passes->retainedLabels().size();
  gl->run([this] {
    for (const uint32_t id : renderer().poiTiles().keys()) {
      renderer().poiTiles().erase(id);
    }
    target.value().bind();
    VX_Render(1);
  });
  EXPECT_TRUE(passes->layoutIncomplete());
  EXPECT_EQ(passes->retainedLaidOut(), kept);
  EXPECT_NE(retained(), passes->retainedLabels().end());
}

}  // namespace
