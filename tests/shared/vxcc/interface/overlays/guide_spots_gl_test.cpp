// The generated Monaco guide's spots on the map through the flat interface, as the map view
// sends them: bitmap markers that are never clustered, found by a tap; and the same spots on
// a cluster layer with their marker files, merging into count badges as they crowd.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/style/gl/PngReader.h"
#include "tests/shared/vxcc/interface/GuideSpots.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

constexpr int32_t kCustomKind = ClusterItem::kCustomPlace;
constexpr int kMarkerSide = kGuideMarkerSide;
constexpr int kAnchorX = kGuideMarkerAnchorX;
constexpr int kAnchorY = kGuideMarkerAnchorY;
// The disc's centre and the picture's top, above the anchor pixel.
constexpr double kDiscAbove = 19.0;
constexpr double kTopAbove = 30.0;
constexpr int32_t kSpotLayer = 7;
// Two boxes of the clustering share a cell when less than this apart on both axes.
constexpr double kClusterBox = 14.0;
// The kit's cluster badge: a plate of this side whose centre lies this far right of and above
// the cluster's position, in the style's accent colour, the count in white on it.
constexpr double kPlateSide = 20.0;
constexpr double kPlateOffset = 14.0;
constexpr std::array<int, 3> kPlateColour{0xD4, 0x45, 0x45};

struct Screen {
  double x = 0.0;
  double y = 0.0;
};

struct Mercator {
  double x = 0.0;
  double y = 0.0;
};

// A picture's rectangle on screen: [left, right) x [top, bottom).
struct ScreenRect {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  // Whether the rectangle reaches within `margin` of the point.
  bool near(double x, double y, double margin) const {
    return x + margin >= left && x - margin < right && y + margin >= top && y - margin < bottom;
  }
};

// A single's marker, its anchor pixel on the spot.
ScreenRect markerOnAnchor(const Screen& at) {
  return {at.x - kAnchorX, at.y - kAnchorY, at.x - kAnchorX + kMarkerSide,
          at.y - kAnchorY + kMarkerSide};
}

// A cluster's marker, centred on its position, and its badge plate.
ScreenRect markerCentred(const Screen& at) {
  return {at.x - kMarkerSide / 2.0, at.y - kMarkerSide / 2.0, at.x + kMarkerSide / 2.0,
          at.y + kMarkerSide / 2.0};
}

Screen plateCentre(const Screen& at) {
  return {at.x + kPlateOffset, at.y - kPlateOffset};
}

ScreenRect plateOf(const Screen& at) {
  const Screen centre = plateCentre(at);
  return {centre.x - kPlateSide / 2, centre.y - kPlateSide / 2, centre.x + kPlateSide / 2,
          centre.y + kPlateSide / 2};
}

bool nearColour(const std::array<uint8_t, 4>& pixel, const std::array<int, 3>& colour, int slack) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(static_cast<int>(pixel[c]) - colour[c]) > slack) {
      return false;
    }
  }
  return true;
}

Mercator mercatorOf(const GuideSpot& spot) {
  Mercator m;
  VX_GPSToMercator(spot.longitude, spot.latitude, &m.x, &m.y);
  return m;
}

// Screen points per Mercator unit at a zoom (density 1).
double pointsPerUnit(double zoom) {
  return std::exp2(zoom - 17.0);
}

class GuideSpotsGLTest : public MonacoEngineGLTest {
 protected:
  void SetUp() override {
    MonacoEngineGLTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    std::string error;
    spots = readGuideSpots(YPK_GUIDE_DIR, "1", error);
    ASSERT_FALSE(spots.empty()) << error;
    std::cout << "Monaco guide spots: " << spots.size() << "\n";
    for (const GuideSpot& spot : spots) {
      spotOfPlace[spot.placeId] = spot.spotId;
    }
  }

  const GuideSpot& spotTitled(const std::string& title) const {
    const auto found = std::find_if(spots.begin(), spots.end(),
                                    [&](const GuideSpot& s) { return s.title == title; });
    EXPECT_NE(found, spots.end()) << title;
    return found != spots.end() ? *found : spots.front();
  }

  // The view's centre on the middle of the spots' box.
  Mercator spotsMiddle() const {
    Mercator low{1e300, 1e300};
    Mercator high{-1e300, -1e300};
    for (const GuideSpot& spot : spots) {
      const Mercator m = mercatorOf(spot);
      low = {std::min(low.x, m.x), std::min(low.y, m.y)};
      high = {std::max(high.x, m.x), std::max(high.y, m.y)};
    }
    return {(low.x + high.x) / 2, (low.y + high.y) / 2};
  }

  void show(double longitude, double latitude, float zoom) {
    VX_SetViewPosition(longitude, latitude, 0, 0);
    VX_SetZoom(zoom, 0, 0);
    renderUntilComplete();
    // The places are laid out and clustered by the frame's label job, once the tiles are in.
    for (int settle = 0; settle < 4; ++settle) {
      render();
    }
  }

  void showMercator(const Mercator& centre, float zoom) {
    double longitude = 0.0;
    double latitude = 0.0;
    VX_MercatorToGPS(centre.x, centre.y, &longitude, &latitude);
    show(longitude, latitude, zoom);
  }

  platform::RGBAImage frame() {
    render();
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  static Screen screenOf(const GuideSpot& spot) {
    Screen s;
    VX_GPSToScreen(spot.longitude, spot.latitude, &s.x, &s.y);
    return s;
  }

  // The spot's marker rectangle on screen, anchored on the spot: [left, right) x [top, bottom).
  static bool markerCovers(const Screen& spot, double x, double y) {
    const double left = spot.x - kAnchorX;
    const double top = spot.y - kAnchorY;
    return x >= left && x < left + kMarkerSide && y >= top && y < top + kMarkerSide;
  }

  DecodedImage marker(int activity) const {
    DecodedImage image;
    EXPECT_TRUE(loadPNG(guideMarkerFile(YPK_GUIDE_DIR, activity).string(), image)) << activity;
    return image;
  }

  std::vector<GuideSpot> spots;
  std::map<int32_t, std::string> spotOfPlace;
};

// The leader of equal types: the smallest truncated Mercator x, then y.
std::pair<int32_t, int32_t> leaderOf(const std::set<int32_t>& ids,
                                     const std::vector<GuideSpot>& spots) {
  std::pair<int32_t, int32_t> best{INT32_MAX, INT32_MAX};
  for (const GuideSpot& spot : spots) {
    if (ids.count(spot.placeId) != 0) {
      const Mercator m = mercatorOf(spot);
      best = std::min(best, {static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)});
    }
  }
  return best;
}

// As the map view adds annotations: each spot's marker pixels, never clustered.
TEST_F(GuideSpotsGLTest, SpotsAsBitmapMarkersShowTheirColourAndAnswerTaps) {
  std::map<int, DecodedImage> markers;
  for (int activity = 0; activity <= 6; ++activity) {
    markers[activity] = marker(activity);
    ASSERT_EQ(markers[activity].width, kMarkerSide);
    ASSERT_EQ(markers[activity].bitsPerPixel, 32);
  }
  ASSERT_EQ(gl->run([this] { return addSpotsAsMarkers(spots, YPK_GUIDE_DIR); }).value(),
            spots.size());

  for (const char* title : {"Mus\xC3\xA9"
                            "e Oc\xC3\xA9"
                            "anographique",
                            "H\xC3\xB4tel de Paris", "Stars n Bars"}) {
    SCOPED_TRACE(title);
    const GuideSpot& spot = spotTitled(title);
    show(spot.longitude, spot.latitude, 17.0f);
    const Screen at = screenOf(spot);
    const Screen disc{at.x, at.y - kDiscAbove};
    bool isolated = true;
    for (const GuideSpot& other : spots) {
      if (other.placeId == spot.placeId) {
        continue;
      }
      const Screen there = screenOf(other);
      for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
          ASSERT_FALSE(markerCovers(there, disc.x + dx, disc.y + dy))
              << other.title << " covers the probed pixels";
        }
      }
      // No other box within reach of the taps below.
      isolated &=
          std::abs(there.x - at.x) > 2 * kMarkerSide || std::abs(there.y - at.y) > 2 * kMarkerSide;
    }
    const platform::RGBAImage image = frame();
    const auto colour = markers.at(spot.activity).pixels.begin() + (12 * kMarkerSide + 16) * 4;
    int matching = 0;
    for (int dx = -2; dx <= 2; ++dx) {
      for (int dy = -2; dy <= 2; ++dy) {
        const auto pixel = image.pixel(static_cast<int>(std::lround(disc.x)) + dx,
                                       static_cast<int>(std::lround(disc.y)) + dy);
        bool near = true;
        for (int c = 0; c < 3; ++c) {
          near &= std::abs(static_cast<int>(pixel[c]) - static_cast<int>(colour[c])) <= 2;
        }
        matching += near ? 1 : 0;
      }
    }
    EXPECT_GE(matching, 20);

    VXCustomPOIInfo found;
    ASSERT_EQ(VX_GetCustomPOI(disc.x, disc.y, 32.0, &found), 1);
    EXPECT_EQ(found.id, spot.placeId);
    EXPECT_EQ(spotOfPlace[found.id], spot.spotId);
    // The picture's top, well above a box shifted off the drawn marker.
    ASSERT_EQ(VX_GetCustomPOI(at.x, at.y - kTopAbove, 32.0, &found), 1);
    EXPECT_EQ(found.id, spot.placeId);
    // 14 px above the box's centre: inside it, out of a small radius.
    EXPECT_EQ(VX_GetCustomPOI(at.x, at.y - 29.0, 5.0, &found), 0);
    ASSERT_EQ(VX_GetCustomPOI(at.x, at.y - 29.0, 32.0, &found), 1);
    EXPECT_EQ(found.id, spot.placeId);
    if (isolated) {
      EXPECT_EQ(VX_GetCustomPOI(at.x, at.y + 6.0, 32.0, &found), 0) << "below the pointer";
    } else {
      std::cout << title << " has neighbours: the tap below it is not checked\n";
    }
  }

  // Zoom 9: every two markers overlap, and still none joins the map places' grid.
  const Mercator middle = spotsMiddle();
  for (const GuideSpot& a : spots) {
    for (const GuideSpot& b : spots) {
      const Mercator ma = mercatorOf(a);
      const Mercator mb = mercatorOf(b);
      ASSERT_LT(std::abs(ma.x - mb.x) * pointsPerUnit(9), kMarkerSide) << a.title << b.title;
      ASSERT_LT(std::abs(ma.y - mb.y) * pointsPerUnit(9), kMarkerSide) << a.title << b.title;
    }
  }
  showMercator(middle, 9.0f);
  ClusterLayer& layers = renderer().clusterLayer();
  std::lock_guard guard(layers.mutex());
  const ClusterGrid& mapGrid = layers.mapPoiLayer().grid;
  for (const ClusterItem& item : mapGrid.candidates()) {
    EXPECT_NE(item.kind, kCustomKind) << item.id;
  }
  for (const auto& cluster : mapGrid.clusters()) {
    for (const ClusterItem& member : cluster->members) {
      EXPECT_NE(member.kind, kCustomKind) << member.id;
    }
  }
}

// The same spots on cluster layer 7, with the kit's pin first and then their marker files.
TEST_F(GuideSpotsGLTest, SpotsOnAClusterLayerMergeAsTheyCrowd) {
  ASSERT_EQ(
      gl->run([this] { return addSpotsOnClusterLayer(spots, YPK_GUIDE_DIR, kSpotLayer); }).value(),
      spots.size());
  const Mercator middle = spotsMiddle();
  std::set<int32_t> everyId;
  for (const GuideSpot& spot : spots) {
    everyId.insert(spot.placeId);
  }

  // Zoom 9: every two boxes overlap, so one cluster holds every spot.
  for (const GuideSpot& a : spots) {
    for (const GuideSpot& b : spots) {
      const Mercator ma = mercatorOf(a);
      const Mercator mb = mercatorOf(b);
      ASSERT_LT(std::abs(ma.x - mb.x) * pointsPerUnit(9), kClusterBox) << a.title << b.title;
      ASSERT_LT(std::abs(ma.y - mb.y) * pointsPerUnit(9), kClusterBox) << a.title << b.title;
    }
  }
  showMercator(middle, 9.0f);
  {
    const SpotLayerGrid grid = readSpotLayer(renderer(), kSpotLayer, spots);
    ASSERT_TRUE(grid.present);
    ASSERT_EQ(grid.clusters.size(), 1u);
    EXPECT_TRUE(grid.singles.empty());
    const SpotLayerGrid::Cluster& all = grid.clusters.front();
    EXPECT_EQ(all.ids, everyId);
    const auto leader = leaderOf(everyId, spots);
    EXPECT_EQ(std::make_pair(all.x, all.y), leader);
    Screen at;
    VX_MercatorToScreen(all.x, all.y, &at.x, &at.y);
    std::map<int, VXClusterPOIs> tapped;
    ASSERT_EQ(VX_GetAllLayersClustersPOIs(at.x, at.y, &tapped, 16.0), 1);
    ASSERT_EQ(tapped.count(kSpotLayer), 1u);
    const VXClusterPOIs& members = tapped[kSpotLayer];
    std::set<std::string> answered;
    for (const VXCustomPOIInfo& place : members.customPOIs) {
      answered.insert(spotOfPlace[place.id]);
    }
    std::set<std::string> fileIds;
    for (const GuideSpot& spot : spots) {
      fileIds.insert(spot.spotId);
    }
    EXPECT_EQ(answered, fileIds);
    ASSERT_TRUE(members.isCustomPOICluster);
    ASSERT_LT(members.selectedIndex, members.customPOIs.size());
    const VXCustomPOIInfo& selected = members.customPOIs[members.selectedIndex];
    EXPECT_EQ(std::make_pair(static_cast<int32_t>(selected.x), static_cast<int32_t>(selected.y)),
              leader);
  }

  // The counts per zoom, for the record.
  for (const float zoom : {9.0f, 11.0f, 13.0f, 15.0f, 17.0f}) {
    showMercator(middle, zoom);
    const SpotLayerGrid grid = readSpotLayer(renderer(), kSpotLayer, spots);
    std::cout << "Zoom " << zoom << ": " << grid.clusters.size() << " clusters, "
              << grid.singles.size() << " singles\n";
  }

  // Zoom 13: every spot is a single or in exactly one cluster led by the rule.
  showMercator(middle, 13.0f);
  const SpotLayerGrid grid = readSpotLayer(renderer(), kSpotLayer, spots);
  std::map<int32_t, int> seen;
  for (const SpotLayerGrid::Cluster& cluster : grid.clusters) {
    EXPECT_EQ(std::make_pair(cluster.x, cluster.y), leaderOf(cluster.ids, spots));
    for (const int32_t id : cluster.ids) {
      ++seen[id];
    }
    Screen at;
    VX_MercatorToScreen(cluster.x, cluster.y, &at.x, &at.y);
    std::map<int, VXClusterPOIs> tapped;
    ASSERT_EQ(VX_GetAllLayersClustersPOIs(at.x, at.y, &tapped, 16.0), 1);
    std::set<int32_t> answered;
    for (const VXCustomPOIInfo& place : tapped[kSpotLayer].customPOIs) {
      answered.insert(place.id);
    }
    EXPECT_EQ(answered, cluster.ids);
  }
  for (const int32_t id : grid.singles) {
    ++seen[id];
  }
  for (const GuideSpot& spot : spots) {
    EXPECT_EQ(seen[spot.placeId], 1) << spot.title;
  }
  const double scale = pointsPerUnit(13);
  for (const GuideSpot& a : spots) {
    for (const GuideSpot& b : spots) {
      if (a.placeId >= b.placeId || !grid.singles.count(a.placeId) ||
          !grid.singles.count(b.placeId)) {
        continue;
      }
      const Mercator ma = mercatorOf(a);
      const Mercator mb = mercatorOf(b);
      const double dx = std::abs(ma.x - mb.x) * scale;
      const double dy = std::abs(ma.y - mb.y) * scale;
      // Overlapping boxes share a cell and merge; so do spots less than 5 px apart.
      EXPECT_FALSE(dx < kClusterBox && dy < kClusterBox) << a.title << " and " << b.title;
    }
  }

  // What the frame draws on the layer: each cluster's marker centred on its position with its
  // badge plate, each single's marker on its anchor.
  std::map<int32_t, Screen> spotScreen;
  for (const GuideSpot& spot : spots) {
    spotScreen[spot.placeId] = screenOf(spot);
  }
  std::vector<Screen> clusterAt;
  for (const SpotLayerGrid::Cluster& cluster : grid.clusters) {
    Screen at;
    VX_MercatorToScreen(cluster.x, cluster.y, &at.x, &at.y);
    clusterAt.push_back(at);
  }
  // Whether any picture but those of cluster `exceptCluster` and of the single `exceptSpot`
  // reaches the point, the deleted spots' pictures left out.
  const auto covered = [&](double x, double y, std::size_t exceptCluster, int32_t exceptSpot,
                           const std::set<int32_t>& deleted) {
    for (std::size_t i = 0; i < clusterAt.size(); ++i) {
      if (i != exceptCluster &&
          (markerCentred(clusterAt[i]).near(x, y, 2) || plateOf(clusterAt[i]).near(x, y, 2))) {
        return true;
      }
    }
    for (const int32_t id : grid.singles) {
      if (id != exceptSpot && deleted.count(id) == 0 &&
          markerOnAnchor(spotScreen[id]).near(x, y, 2)) {
        return true;
      }
    }
    return false;
  };

  // Each cluster's count stands on its plate: the plate's colour on both sides of the digit,
  // the white count at its centre.
  const platform::RGBAImage clustered = frame();
  int badgesSeen = 0;
  for (std::size_t i = 0; i < grid.clusters.size(); ++i) {
    const Screen plate = plateCentre(clusterAt[i]);
    const std::array<Screen, 4> sides{Screen{plate.x - 6, plate.y}, Screen{plate.x + 6, plate.y},
                                      Screen{plate.x - 6, plate.y + 1},
                                      Screen{plate.x + 6, plate.y - 1}};
    bool clear = true;
    for (const Screen& side : sides) {
      clear &= !covered(side.x, side.y, i, -1, {});
    }
    if (!clear || plate.x < 8 || plate.y < 8 || plate.x > kSide - 8 || plate.y > kSide - 8) {
      continue;
    }
    SCOPED_TRACE(testing::Message() << "badge of the cluster at " << plate.x << ", " << plate.y);
    ++badgesSeen;
    int onPlate = 0;
    for (const Screen& side : sides) {
      onPlate += nearColour(clustered.pixel(static_cast<int>(std::lround(side.x)),
                                            static_cast<int>(std::lround(side.y))),
                            kPlateColour, 6)
                     ? 1
                     : 0;
    }
    EXPECT_GE(onPlate, 3);
    bool white = false;
    for (int dx = -2; dx <= 2; ++dx) {
      for (int dy = -3; dy <= 3; ++dy) {
        white |= nearColour(clustered.pixel(static_cast<int>(std::lround(plate.x)) + dx,
                                            static_cast<int>(std::lround(plate.y)) + dy),
                            {255, 255, 255}, 24);
      }
    }
    EXPECT_TRUE(white) << "no count on the plate";
  }
  EXPECT_GT(badgesSeen, 0) << "every badge plate is covered by another picture";

  // Deleting every member of one cluster but one leaves that one standing alone, its marker
  // drawn on its anchor: a member whose marker's disc no other picture reaches.
  ASSERT_FALSE(grid.clusters.empty()) << "no cluster at zoom 13";
  std::size_t chosen = grid.clusters.size();
  int32_t kept = 0;
  for (std::size_t i = 0; i < grid.clusters.size() && chosen == grid.clusters.size(); ++i) {
    for (const int32_t id : grid.clusters[i].ids) {
      std::set<int32_t> deleted = grid.clusters[i].ids;
      deleted.erase(id);
      const Screen at = spotScreen[id];
      if (!covered(at.x, at.y - kDiscAbove, i, id, deleted) && at.x > 20 && at.x < kSide - 20 &&
          at.y > 40 && at.y < kSide - 20) {
        chosen = i;
        kept = id;
        break;
      }
    }
  }
  ASSERT_LT(chosen, grid.clusters.size()) << "no member whose disc another picture leaves free";
  const std::set<int32_t> members = grid.clusters[chosen].ids;
  gl->run([&] {
    for (const int32_t id : members) {
      if (id != kept) {
        VX_DeleteCustomPOI(id);
      }
    }
  });
  render();
  render();
  const SpotLayerGrid after = readSpotLayer(renderer(), kSpotLayer, spots);
  EXPECT_EQ(after.singles.count(kept), 1u);
  for (const SpotLayerGrid::Cluster& cluster : after.clusters) {
    EXPECT_EQ(cluster.ids.count(kept), 0u);
  }
  const GuideSpot& keptSpot = *std::find_if(spots.begin(), spots.end(),
                                            [&](const GuideSpot& s) { return s.placeId == kept; });
  const DecodedImage keptMarker = marker(keptSpot.activity);
  const auto disc = keptMarker.pixels.begin() + (12 * kMarkerSide + 16) * 4;
  const std::array<int, 3> discColour{disc[0], disc[1], disc[2]};
  const platform::RGBAImage alone = frame();
  const Screen at = screenOf(keptSpot);
  int matching = 0;
  for (int dx = -2; dx <= 2; ++dx) {
    for (int dy = -2; dy <= 2; ++dy) {
      matching += nearColour(alone.pixel(static_cast<int>(std::lround(at.x)) + dx,
                                         static_cast<int>(std::lround(at.y - kDiscAbove)) + dy),
                             discColour, 2)
                      ? 1
                      : 0;
    }
  }
  EXPECT_GE(matching, 20) << keptSpot.title << " not drawn on its anchor";
}

}  // namespace
