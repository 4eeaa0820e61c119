// The application's places in whole frames of Monaco: clusters with their count badges, own
// textures, the front place, minimum zooms, labels and traffic-incident markers, each drawn
// by the annotation pass. Each test is a process of its own.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

// Over the water south of the harbour: nothing of the map is drawn there but the sea.
constexpr double kLongitude = 7.4300;
constexpr double kLatitude = 43.7300;
constexpr float kZoom = 16.0f;
constexpr int32_t kPinIcon = 33;
constexpr int32_t kPlaceLayer = 7;
// The middle of the records' 32 × 32 icon.
constexpr int kHalfIcon = 16;

struct Box {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;

  bool empty() const { return right < left || bottom < top; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

bool near(const std::array<uint8_t, 4>& pixel, const std::array<int, 3>& colour, int tolerance) {
  for (std::size_t c = 0; c < 3; ++c) {
    if (std::abs(pixel[c] - colour[c]) > tolerance) {
      return false;
    }
  }
  return true;
}

class AnnotationPassTest : public MonacoEngineGLTest {
 protected:
  AnnotationPassTest()
      : MonacoEngineGLTest(MonacoEngineOptions{.log = false, .worldTextures = false}) {}

  void SetUp() override {
    MonacoEngineGLTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
    VX_SetZoom(kZoom, 0, 0);
    renderUntilComplete();
    render();
  }

  platform::RGBAImage frame() {
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  static CustomPoiLayer& places() { return *VXEngineState::instance().customPoiLayer; }

  // The Mercator point `dx`, `dy` screen pixels from the view centre.
  static vec2<double> offCentre(double dx, double dy) {
    const VXViewState& view = renderer().frameView();
    return {view.centerX + dx / view.scale, view.centerY + dy / view.scale};
  }

  // Where the last frame drew a Mercator point, in pixels from the top left.
  static vec2<double> onScreen(double x, double y) {
    vec2<double> screen;
    EXPECT_EQ(
        renderer().frameView().mercatorToWindow(renderer().frameIs3D(), x, y, screen.x, screen.y),
        1);
    return screen;
  }

  static VXCustomPOIInfo pin(int32_t id, vec2<double> position) {
    VXCustomPOIInfo place;
    place.id = id;
    place.x = position.x;
    place.y = position.y;
    place.iconCode = kPinIcon;
    place.clusterLayer = kPlaceLayer;
    place.anchorX = kHalfIcon;
    place.anchorY = kHalfIcon;
    return place;
  }

  // A square texture of one colour, stored as the icon of `id`; drawn `side` points wide.
  VXCustomPOIInfo ownTexture(int32_t id, vec2<double> position, std::array<uint8_t, 4> colour,
                             uint32_t side) {
    VXCustomPOIInfo place = pin(id, position);
    TextureRecord record;
    const bool stored = gl->run([&] {
                            std::vector<uint8_t> pixels;
                            for (int i = 0; i < 4; ++i) {
                              pixels.insert(pixels.end(), colour.begin(), colour.end());
                            }
                            return places().iconStore().storeIcon(static_cast<uint32_t>(id),
                                                                  pixels.data(), 2, 2, record);
                          }).value();
    EXPECT_TRUE(stored);
    place.ownTexture = 1;
    place.texture = record.name;
    place.textureWidth = side;
    place.textureHeight = side;
    // The anchor names a pixel of the 2 x 2 image: its centre, whatever size it is drawn at.
    place.anchorX = 1;
    place.anchorY = 1;
    return place;
  }

  static void add(VXCustomPOIInfo place) { places().addCustomPOI(place); }

  // The pixels that differ from `base` inside the square of `half` pixels around a point,
  // those of `ignored` left out.
  static Box changed(const platform::RGBAImage& image, const platform::RGBAImage& base,
                     vec2<double> centre, int half, const Box& ignored = Box{}) {
    Box box{image.width, image.height, -1, -1};
    const int cx = static_cast<int>(std::lround(centre.x));
    const int cy = static_cast<int>(std::lround(centre.y));
    for (int y = std::max(0, cy - half); y <= std::min(image.height - 1, cy + half); ++y) {
      for (int x = std::max(0, cx - half); x <= std::min(image.width - 1, cx + half); ++x) {
        const bool skipped =
            x >= ignored.left && x <= ignored.right && y >= ignored.top && y <= ignored.bottom;
        if (!skipped && image.pixel(x, y) != base.pixel(x, y)) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x);
          box.bottom = std::max(box.bottom, y);
        }
      }
    }
    return box;
  }

  static int countNear(const platform::RGBAImage& image, vec2<double> centre, int half,
                       const std::array<int, 3>& colour, int tolerance) {
    int count = 0;
    const int cx = static_cast<int>(std::lround(centre.x));
    const int cy = static_cast<int>(std::lround(centre.y));
    for (int y = std::max(0, cy - half); y <= std::min(image.height - 1, cy + half); ++y) {
      for (int x = std::max(0, cx - half); x <= std::min(image.width - 1, cx + half); ++x) {
        count += near(image.pixel(x, y), colour, tolerance) ? 1 : 0;
      }
    }
    return count;
  }

  // The pin's and the cluster icon's side in pixels, at the style's scale.
  static int iconSide() {
    const StyleCollection& style = *VXEngineState::instance().currentStyle.load();
    return style.snapshot()->customTextures.at(kPinIcon)->widthFor(style.displayDensity());
  }

  static ClusterLayerNode* layer(int32_t id) {
    for (ClusterLayerNode& node : renderer().clusterLayer().layers()) {
      if (node.grid.layerId() == id) {
        return &node;
      }
    }
    return nullptr;
  }
};

TEST_F(AnnotationPassTest, TwoNearPlacesDrawOneClusterIconWithTheirCount) {
  const platform::RGBAImage base = frame();
  const vec2<double> first = offCentre(0.0, 0.0);
  const vec2<double> second = offCentre(5.0, 0.0);
  const vec2<double> far = offCentre(-150.0, 60.0);
  add(pin(1, first));
  add(pin(2, second));
  add(pin(3, far));
  render();
  render();
  const platform::RGBAImage image = frame();

  ClusterLayerNode* node = layer(kPlaceLayer);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->grid.clusters().size(), 1u);
  const GridCluster& cluster = *node->grid.clusters()[0];
  EXPECT_EQ(cluster.visibleCount(), 2);
  const vec2<double> clusterScreen = onScreen(cluster.worldX, cluster.worldY);

  // One icon, centred on the cluster's position, not two 5 pixels apart; the count's plate
  // stands on its upper right corner.
  const Box plate = changed(image, base, {clusterScreen.x + 14.0, clusterScreen.y - 14.0}, 10);
  EXPECT_GE(plate.width(), 19);
  EXPECT_GE(plate.height(), 19);
  const Box plateArea{static_cast<int>(std::lround(clusterScreen.x)) + 3,
                      static_cast<int>(std::lround(clusterScreen.y)) - 25,
                      static_cast<int>(std::lround(clusterScreen.x)) + 25,
                      static_cast<int>(std::lround(clusterScreen.y)) - 3};
  const Box icon = changed(image, base, clusterScreen, iconSide(), plateArea);
  ASSERT_FALSE(icon.empty());
  EXPECT_LE(icon.width(), iconSide() + 1);
  EXPECT_LE(icon.height(), iconSide() + 1);
  EXPECT_NEAR((icon.left + icon.right) / 2.0, clusterScreen.x, 1.5);
  EXPECT_NEAR((icon.top + icon.bottom) / 2.0, clusterScreen.y, 1.5);
  // The far place draws its own icon.
  const Box farIcon = changed(image, base, onScreen(far.x, far.y), iconSide());
  EXPECT_FALSE(farIcon.empty());
  EXPECT_LE(farIcon.width(), iconSide() + 1);

  // The count "2" in the custom places' cluster colours.
  const ClusterBadgeBatch& badges = node->badges[ClusterLayerNode::kCustomBadges];
  ASSERT_EQ(badges.texts.size(), 1u);
  EXPECT_EQ(badges.texts[0], "2");
  const StyleContent& content = *VXEngineState::instance().currentStyle.load()->snapshot();
  EXPECT_EQ(badges.textColour, content.cluster.customPinTextColor.value);
  EXPECT_EQ(badges.haloColour, content.cluster.customPinTextOutlineColor.value);
  EXPECT_TRUE(node->badges[ClusterLayerNode::kBadgeKindFiveBadges].texts.empty());

  // The tap at the cluster finds both places on their layer.
  std::map<int, VXClusterPOIs> found;
  EXPECT_EQ(VX_GetAllLayersClustersPOIs(clusterScreen.x, clusterScreen.y, &found, 10.0), 1);
  ASSERT_EQ(found.count(kPlaceLayer), 1u);
  std::set<int32_t> ids;
  for (const VXCustomPOIInfo& member : found[kPlaceLayer].customPOIs) {
    ids.insert(member.id);
  }
  EXPECT_EQ(ids, (std::set<int32_t>{1, 2}));

  // Without its second member the first place stands alone again, at its own position.
  places().deleteCustomPOI(2);
  render();
  const platform::RGBAImage alone = frame();
  EXPECT_TRUE(layer(kPlaceLayer)->grid.clusters().empty());
  EXPECT_TRUE(layer(kPlaceLayer)->badges[ClusterLayerNode::kCustomBadges].texts.empty());
  const vec2<double> firstScreen = onScreen(first.x, first.y);
  const Box single = changed(alone, base, firstScreen, iconSide());
  ASSERT_FALSE(single.empty());
  EXPECT_LE(single.width(), iconSide() + 1);
  EXPECT_NEAR((single.left + single.right) / 2.0, firstScreen.x, 1.5);
}

TEST_F(AnnotationPassTest, OwnTexturesTheFrontPlaceAndMinimumZooms) {
  const platform::RGBAImage base = frame();
  const std::array<int, 3> red{255, 0, 0};
  const std::array<int, 3> green{0, 255, 0};
  const vec2<double> redSpot = offCentre(-100.0, -100.0);
  add(ownTexture(10, redSpot, {255, 0, 0, 255}, 8));
  // One spot, a red place on layer 2 and a green one on the place layer, drawn later.
  const vec2<double> shared = offCentre(100.0, -100.0);
  VXCustomPOIInfo front = ownTexture(11, shared, {255, 0, 0, 255}, 16);
  front.clusterLayer = 2;
  add(front);
  add(ownTexture(12, shared, {0, 255, 0, 255}, 16));
  VXCustomPOIInfo later = pin(13, offCentre(100.0, 100.0));
  later.minZoom = static_cast<int32_t>(kZoom) + 1;
  add(later);
  render();
  render();
  platform::RGBAImage image = frame();
  EXPECT_EQ(countNear(image, onScreen(redSpot.x, redSpot.y), 2, red, 8), 25);
  const vec2<double> sharedScreen = onScreen(shared.x, shared.y);
  EXPECT_EQ(countNear(image, sharedScreen, 4, green, 8), 81);
  EXPECT_TRUE(changed(image, base, onScreen(later.x, later.y), 2 * kHalfIcon).empty());

  ASSERT_TRUE(places().bringToFront(11, true));
  render();
  image = frame();
  EXPECT_EQ(countNear(image, sharedScreen, 4, red, 8), 81);
  EXPECT_EQ(countNear(image, sharedScreen, 4, green, 8), 0);
}

TEST_F(AnnotationPassTest, APlaceOfALayerWithoutGridIsNeverDrawn) {
  const vec2<double> spot = offCentre(0.0, 0.0);
  VXCustomPOIInfo place = ownTexture(51, spot, {255, 0, 0, 255}, 16);
  place.clusterLayer = 9;
  add(place);
  // No layout run made the layer's grid yet: the pass alone, on a cleared picture.
  ASSERT_EQ(layer(9), nullptr);
  const int red =
      gl->run([this] {
          std::lock_guard frameLock(renderer().rendererMutex());
          target.value().bind();
          glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
          glClear(GL_COLOR_BUFFER_BIT);
          renderer().mapLabelPasses().drawAnnotationLayers(renderer().frameView(), false);
          return countNear(target.value().readPixels().value(), {kSide / 2.0, kSide / 2.0}, 4,
                           {255, 0, 0}, 8);
        }).value();
  EXPECT_EQ(red, 0);
  render();
  ASSERT_NE(layer(9), nullptr);
  EXPECT_EQ(countNear(frame(), onScreen(spot.x, spot.y), 4, {255, 0, 0}, 8), 81);
}

// The day style with a font of the size place labels are drawn with, which it lacks.
class PlaceLabelTest : public AnnotationPassTest {
 protected:
  std::string styleFile(const std::string& builtStyles) override {
    std::ifstream in(builtStyles + "DayStyle/daystyle.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string style = text.str();
    const std::size_t fonts = style.find('[', style.find("\"fonts\""));
    EXPECT_NE(fonts, std::string::npos);
    style.insert(fonts + 1,
                 R"({"detail": ["ultra", "high", "medium", "low"], "filename": "DejaVuSans.ttf",
                     "fontsize": 32.0, "halo": true, "id": 13},)");
    const std::filesystem::path file = monaco.scratch() / "labelstyle.json";
    std::ofstream(file) << style;
    return file.string();
  }
};

TEST_F(PlaceLabelTest, APlaceLabelIsPlacedBelowItsIcon) {
  const std::array<int, 3> blue{0, 0, 255};
  const vec2<double> spot = offCentre(0.0, 0.0);
  VXCustomPOIInfo place = pin(41, spot);
  place.labelText = "Quay";
  place.labelColor = {0.0f, 0.0f, 1.0f, 1.0f};
  add(place);
  VXCustomPOIInfo clustered = pin(42, offCentre(150.0, 0.0));
  clustered.labelText = "Quay";
  clustered.labelColor = {0.0f, 0.0f, 1.0f, 1.0f};
  add(clustered);
  add(pin(43, offCentre(153.0, 0.0)));
  render();
  render();
  const platform::RGBAImage image = frame();
  const vec2<double> screen = onScreen(spot.x, spot.y);
  EXPECT_EQ(countNear(image, screen, kHalfIcon, blue, 8), 0);
  EXPECT_GT(countNear(image, {screen.x, screen.y + iconSide()}, iconSide(), blue, 8), 10);
  // A place hidden in a cluster has no label.
  const vec2<double> hidden = onScreen(offCentre(150.0, 0.0).x, offCentre(150.0, 0.0).y);
  EXPECT_EQ(countNear(image, {hidden.x, hidden.y + iconSide()}, iconSide(), blue, 8), 0);
}

// One run of the annotation pass after a frame, on a cleared picture, with a magenta "8" in
// the place layer's custom badges 100 pixels right of and below the view centre.
class PopupModeTest : public AnnotationPassTest {
 protected:
  int magentaBadgePixels() {
    return gl
        ->run([this] {
          std::lock_guard frameLock(renderer().rendererMutex());
          target.value().bind();
          glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
          glClear(GL_COLOR_BUFFER_BIT);
          ClusterBadgeBatch& batch = layer(kPlaceLayer)->badges[ClusterLayerNode::kCustomBadges];
          const GLColor colour = batch.textColour;
          batch.textColour = GLColor{1.0f, 0.0f, 1.0f, 1.0f};
          batch.clearBadges();
          batch.addBadge({100.0f, 100.0f}, "8", 1.0f);
          renderer().mapLabelPasses().drawAnnotationLayers(renderer().frameView(),
                                                           renderer().frameIs3D());
          batch.textColour = colour;
          const platform::RGBAImage image = target.value().readPixels().value();
          return countNear(image, {kSide / 2 + 100.0, kSide / 2 + 100.0}, 40, {255, 0, 255}, 8);
        })
        .value();
  }
};

TEST_F(PopupModeTest, TheAnnotationPassDrawsNoClusterBadges) {
  add(pin(1, offCentre(0.0, 0.0)));
  add(pin(2, offCentre(5.0, 0.0)));
  render();
  ASSERT_EQ(layer(kPlaceLayer)->badges[ClusterLayerNode::kCustomBadges].texts.size(), 1u);
  EXPECT_GT(magentaBadgePixels(), 0);

  renderer().setStreetNamesAsPopups(true);
  ASSERT_TRUE(VX_SetView3D(1));
  // The pass runs over a cleared picture: the tilted view's tiles need not be built (under the
  // sanitizers they take minutes).
  render();
  ASSERT_TRUE(renderer().frameSetup().popupStreetNames);
  EXPECT_EQ(magentaBadgePixels(), 0);
}

// Incident markers put into the layer by hand, as the traffic drawer places them.
class IncidentMarkersTest : public AnnotationPassTest {
 protected:
  static constexpr int32_t kIncidentLayer = 1;

  void addMarker(VXCustomPOIInfo place) {
    place.clusterLayer = kIncidentLayer;
    place.clusterGroup = place.id;
    VXTrafficIncidentInfo marker;
    static_cast<VXCustomPOIInfo&>(marker) = place;
    std::lock_guard lock(places().incidentLock());
    places().incidentMarkers()[static_cast<uint32_t>(place.id)] = marker;
  }
};

TEST_F(IncidentMarkersTest, ClusterInTheFlatViewWhileTrafficIsDrawn) {
  const platform::RGBAImage base = frame();
  const vec2<double> first = offCentre(0.0, 0.0);
  addMarker(pin(21, first));
  addMarker(pin(22, offCentre(5.0, 0.0)));
  render();
  render();
  // Without traffic drawn no marker shows.
  EXPECT_TRUE(changed(frame(), base, onScreen(first.x, first.y), iconSide()).empty());

  renderer().trafficRenderer().setDisplayFlag(true);
  render();
  render();
  const platform::RGBAImage image = frame();
  ClusterLayerNode* node = layer(kIncidentLayer);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->grid.clusters().size(), 1u);
  const GridCluster& cluster = *node->grid.clusters()[0];
  const vec2<double> clusterScreen = onScreen(cluster.worldX, cluster.worldY);
  const Box icon = changed(image, base, clusterScreen, iconSide());
  ASSERT_FALSE(icon.empty());
  EXPECT_LE(icon.width(), iconSide() + 1);
  EXPECT_NEAR((icon.left + icon.right) / 2.0, clusterScreen.x, 1.5);
  ASSERT_EQ(node->badges[ClusterLayerNode::kCustomBadges].texts.size(), 1u);
  EXPECT_EQ(node->badges[ClusterLayerNode::kCustomBadges].texts[0], "2");
}

TEST_F(IncidentMarkersTest, InTheTiltedViewEachIsDrawnFarToNear) {
  renderer().trafficRenderer().setDisplayFlag(true);
  ASSERT_TRUE(VX_SetView3D(1));
  // The markers are drawn over the map: the tilted view's tiles need not be built (under the
  // sanitizers they take minutes).
  render();
  // The near marker (south, lower on screen) has the lower id, so id order would draw it
  // first and the far one over it.
  const vec2<double> nearSpot = offCentre(0.0, 6.0);
  const vec2<double> farSpot = offCentre(0.0, -6.0);
  // An incident marker's image is none the place layer keeps, so its anchor is a pixel of the
  // drawn picture: its centre.
  for (VXCustomPOIInfo marker : {ownTexture(31, nearSpot, {255, 0, 0, 255}, 32),
                                 ownTexture(32, farSpot, {0, 255, 0, 255}, 32)}) {
    marker.anchorX = marker.anchorY = 16;
    addMarker(marker);
  }
  render();
  render();
  ASSERT_TRUE(renderer().frameIs3D());
  const platform::RGBAImage image = frame();
  const vec2<double> nearScreen = onScreen(nearSpot.x, nearSpot.y);
  const vec2<double> farScreen = onScreen(farSpot.x, farSpot.y);
  ASSERT_GT(nearScreen.y, farScreen.y);
  const vec2<double> overlap{(nearScreen.x + farScreen.x) / 2.0,
                             (nearScreen.y + farScreen.y) / 2.0};
  EXPECT_EQ(countNear(image, overlap, 1, {255, 0, 0}, 8), 9);
  // Never clustered: the far marker shows above the near one.
  EXPECT_GT(countNear(image, {farScreen.x, farScreen.y - 12.0}, 2, {0, 255, 0}, 8), 0);
}

}  // namespace
