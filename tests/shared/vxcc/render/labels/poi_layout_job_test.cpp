// The POI layout job over hand-made place tiles and a hand style, without GL: the cap on the
// names of a run, which codes cluster, codes outside the tables, the 3D and house-number
// filters and the tiles that are missing or busy.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/data/access/TileQueryResult.h"
#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/render/frame/FrameSetupGeometry.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/camera/ViewAreas.h"
#include "shared/vxcc/items/tiles/POILabelTree.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/items/tiles/RenderTileCache.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/Matrix4.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/items/fonts/BundleFonts.h"
#include "tests/shared/vxcc/render/labels/LabelPassParts.h"

namespace {

constexpr int32_t kFont = 1;
// The size a title of the hand style asks for, and the font that has it.
constexpr float kTitleSize = 8.0f;
constexpr int32_t kTitleFont = 2;
constexpr double kCentre = 1000000.0;
constexpr uint32_t kTileKey = 7;
constexpr int kClusteredPass = 0;
constexpr int kStablePass = 1;

// Codes 313, 413-418 and 500 with icons at zoom 17, and the town code 69 without one.
constexpr const char* kPlaceStyle = R"({
  "textures": [{"class": "default", "colortype": "rgba", "columns": 1, "rows": 1,
    "filename": ["poi.png", "poi.png", "poi.png", "poi.png", "poi.png", "poi.png"],
    "repeating": false,
    "textureatlas": [{"textureid": 1000, "texturelocation": [0, 0], "texturename": "poi",
      "texturewidth": [32, 32, 32, 32, 32, 32], "textureheight": [32, 32, 32, 32, 32, 32]}]}],
  "style": [
    {"id": "69.17", "text": {"title": {"color": "2E2E2E", "outlinecolor": "FFFFFF"}}},
    {"id": "313.17", "point": {"icon": {"texture": 1000}}},
    {"id": "413.17", "point": {"icon": {"texture": 1000}}},
    {"id": "414.17", "point": {"icon": {"texture": 1000}}},
    {"id": "415.17", "point": {"icon": {"texture": 1000}}},
    {"id": "416.17", "point": {"icon": {"texture": 1000}}},
    {"id": "417.17", "point": {"icon": {"texture": 1000}}},
    {"id": "418.17", "point": {"icon": {"texture": 1000}}},
    {"id": "500.17", "point": {"icon": {"texture": 1000}}}],
  "zoom": [{"level": 17, "poi": [69, 313, 413, 414, 415, 416, 417, 418, 500]}]
})";

// A place label of the tile form at (x, y) relative to the view centre.
std::shared_ptr<MapLabel> placeAt(int32_t code, double x, double y, const std::string& name) {
  return std::make_shared<MapLabel>(name, kCentre + x, kCentre + y, 0, 0, code, GLColor{0, 0, 0, 1},
                                    GLColor{1, 1, 1, 1}, kFont, 0.0f, 0.0f, false, 0);
}

class PoiLayoutJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    style.loadFromText(kPlaceStyle);
    slot.store(&style);
    clusters.addInitialLayer(1.0f);
    fonts[kFont] = std::make_unique<TextureFont>(
        std::vector<std::string>{bundleFont("DejaVuSans.ttf")}, true, 1.0f, kFont, 20.0f, 1);
    fonts[kTitleFont] =
        std::make_unique<TextureFont>(std::vector<std::string>{bundleFont("DejaVuSans.ttf")}, true,
                                      1.0f, kTitleFont, kTitleSize, 1);
    view.centerX = kCentre;
    view.centerY = kCentre;
    view.viewportWidth = 512;
    view.viewportHeight = 512;
    view.applyZoom(17.0f);
    parts.visiblePlaces.ids = {static_cast<int32_t>(kTileKey)};
  }

  void TearDown() override { CustomPoiLayer::release(places); }

  // A tile of the labels by code, put in the cache under the visible key.
  void putTile(const std::vector<std::shared_ptr<MapLabel>>& labels) {
    auto tile = std::make_shared<POIRenderTile>();
    std::map<uint16_t, POILabelTree::Labels> byCode;
    for (const auto& label : labels) {
      byCode[static_cast<uint16_t>(label->categoryCode)].push_back(label);
    }
    for (auto& [code, list] : byCode) {
      auto tree = std::make_unique<POILabelTree>();
      tree->build(std::move(list));
      tile->labelTrees[code] = std::move(tree);
    }
    parts.poiTiles.put(kTileKey, std::move(tile));
  }

  // One run of the pass over the frame's view.
  void layOut(int pass, bool view3D = false, bool popups = false) {
    VXViewState frame = view;
    frame.view3D = view3D ? 1 : 0;
    computeViewAreas(frame, view3D);
    parts.frameSetup.viewQuad = viewQuadrilateral(frame, view3D);
    LabelRTree::clear(&parts.labelIndex);
    passes.beginMapPass(frame, Matrix4::identity(), view3D, popups);
    passes.layoutLabels(pass);
    passes.endMapPass();
  }

  // The codes of the map layer's kept clusters' members.
  std::multiset<int32_t> clusteredCodes() {
    std::multiset<int32_t> codes;
    for (const auto& cluster : clusters.mapPoiLayer().grid.clusters()) {
      for (const ClusterItem& member : cluster->members) {
        codes.insert(member.typeCode - ClusterGrid::kMapTypeOffset);
      }
    }
    return codes;
  }

  StyleCollection style;
  StyleCollectionSlot slot{nullptr};
  VXViewState placesView;
  CustomPoiLayer* places = CustomPoiLayer::create(nullptr, &placesView, &slot);
  ClusterLayer clusters{places, &slot};
  MapRenderer::FontMap fonts;
  TileRenderBuilder builder{&slot, nullptr};
  LabelPassParts parts{1u << 20};
  VXViewState view;
  MapLabelPasses passes{parts.context(slot, fonts, clusters, places, builder)};
};

TEST_F(PoiLayoutJobTest, AtMost800NamesTakePartInARun) {
  for (const int count : {800, 801}) {
    std::vector<std::shared_ptr<MapLabel>> labels;
    for (int i = 0; i < count; ++i) {
      labels.push_back(placeAt(500, i % 40 * 5.0 - 100.0, i / 40 * 5.0 - 100.0, "Shop"));
    }
    putTile(labels);
    layOut(kClusteredPass);
    EXPECT_EQ(passes.poiCandidateCount(kClusteredPass), 800u) << count;
  }
}

TEST_F(PoiLayoutJobTest, Code414ClustersAndTheUnclusteredCodesDoNot) {
  // A pair of each code, 4 units apart, each pair far from the others.
  std::vector<std::shared_ptr<MapLabel>> labels;
  double x = -200.0;
  for (const int32_t code : {413, 414, 415, 416, 417, 418}) {
    labels.push_back(placeAt(code, x, 0.0, "A"));
    labels.push_back(placeAt(code, x + 4.0, 0.0, "B"));
    x += 80.0;
  }
  putTile(labels);
  layOut(kClusteredPass);
  // 418 belongs to the stable pass.
  EXPECT_EQ(passes.poiCandidateCount(kClusteredPass), 10u);
  EXPECT_EQ(clusteredCodes(), (std::multiset<int32_t>{414, 414}));
}

TEST_F(PoiLayoutJobTest, CodesOutsideTheTablesChangeNothing) {
  std::vector<std::shared_ptr<MapLabel>> labels{
      placeAt(414, 0.0, 0.0, "A"), placeAt(414, 4.0, 0.0, "B"), placeAt(500, 100.0, 0.0, "C")};
  putTile(labels);
  layOut(kClusteredPass);
  const std::size_t names = passes.poiCandidateCount(kClusteredPass);
  const std::multiset<int32_t> clustered = clusteredCodes();
  // The same places beside labels of codes past the tables, in trees of their own and in a
  // tree of a valid code.
  for (const int32_t code : {1024, 65535}) {
    labels.push_back(placeAt(code, 20.0, 20.0, "X"));
  }
  auto stray = placeAt(500, 24.0, 20.0, "Y");
  stray->categoryCode = -1;
  labels.push_back(stray);
  putTile(labels);
  layOut(kClusteredPass);
  EXPECT_EQ(passes.poiCandidateCount(kClusteredPass), names);
  EXPECT_EQ(clusteredCodes(), clustered);
}

TEST_F(PoiLayoutJobTest, In3DOnlyUnclusteredCodesAndHouseNumbersOnlyWhenDrawn) {
  putTile({placeAt(414, 0.0, 0.0, "A"), placeAt(413, 100.0, 0.0, "B"),
           placeAt(313, -100.0, 0.0, "12"), placeAt(500, 0.0, 100.0, "C")});
  layOut(kClusteredPass);
  EXPECT_EQ(passes.poiCandidateCount(kClusteredPass), 4u);
  layOut(kClusteredPass, true);
  EXPECT_EQ(passes.poiCandidateCount(kClusteredPass), 2u);  // 413 and 313
  parts.houseNumbers.store(false);
  layOut(kClusteredPass, true);
  EXPECT_EQ(passes.poiCandidateCount(kClusteredPass), 1u);
  layOut(kClusteredPass);
  EXPECT_EQ(passes.poiCandidateCount(kClusteredPass), 3u);
}

TEST_F(PoiLayoutJobTest, PopupPlaceNamesStopAfterThe51stAttempt) {
  // All at the view's centre, so that each reaches the placement.
  std::vector<std::shared_ptr<MapLabel>> labels;
  for (int i = 0; i < 60; ++i) {
    labels.push_back(placeAt(69, 0.0, 0.0, "Town " + std::to_string(i)));
  }
  putTile(labels);
  layOut(kStablePass, false, true);
  EXPECT_EQ(passes.popupLabels().popupEntries.size(), 51u);
  ASSERT_EQ(passes.popupLabels().popupAnchors.size(), 51u);
  EXPECT_EQ(passes.popupLabels().popupEntries.front().fontIndex, kTitleFont);
  EXPECT_EQ(passes.popupLabels().popupEntries.front().code, 69);
  // The pop-up mode leaves the retained names alone.
  EXPECT_TRUE(passes.retainedLabels().empty());
}

TEST_F(PoiLayoutJobTest, AMissingOrBusyTileLeavesTheLayoutIncomplete) {
  putTile({placeAt(500, 0.0, 0.0, "A")});
  layOut(kStablePass);
  EXPECT_FALSE(passes.layoutIncomplete());
  {
    std::lock_guard busy(parts.poiTiles.get(kTileKey)->lock);
    layOut(kStablePass);
    EXPECT_TRUE(passes.layoutIncomplete());
  }
  parts.poiTiles.erase(kTileKey);
  layOut(kClusteredPass);
  EXPECT_TRUE(passes.layoutIncomplete());
  EXPECT_EQ(passes.poiCandidateCount(kClusteredPass), 0u);
}

}  // namespace
