/*
 * Each test builds its own view on a main loop bound in SetUp at screen scale 2, gives it a
 * recording delegate where taps matter, and checks what comes back. These checks cover the shared
 * context pointer across creations and resets, the member order of the cluster the delegate
 * receives, the region round trip through an attached cache state, and the sides and pixels of
 * annotation bitmaps.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSMapCustomPOI.h"
#include "TSMapsFramework/TSMaps/Common/places/TSMapPOI.h"
#include "TSMapsFramework/TSMaps/Common/places/TSPOICluster.h"
#include "TSMapsFramework/TSMaps/View/engine/TSAnnotationBitmap.h"
#include "TSMapsFramework/TSMaps/View/engine/TSMapBaseView.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/View.h"

// The map view's parts that need the shared GL context but no engine: the context, the tap
// dispatch's cluster report, the saved region and the annotation bitmaps. The engine is
// never started here, so its queries answer nothing.
namespace {

class MapBaseViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::MainLoop::bindToCurrentThread();
    // Scale 2 doubles points into pixels: the 20 × 10 point view below becomes 40 × 20 pixels, and
    // the annotation sides in the table are computed at this scale.
    platform::Screen::main().setScale(2);
  }
};

// Keeps every cluster handed to the delegate and counts the tap and map place callbacks in others,
// so a test can check that nothing else was reported.
class ClusterReports : public TSMapViewDelegate {
 public:
  void mapViewDidSelectPOICluster(TSMapView* mapView,
                                  const std::shared_ptr<TSPOICluster>& cluster) override {
    EXPECT_EQ(mapView, nullptr) << "no public map view is on screen";
    clusters.push_back(cluster);
  }
  void mapViewDidTapAtCoordinate(TSMapView*, const platform::Location&) override { ++others; }
  void mapViewDidSelectMapPOI(TSMapView*, const std::shared_ptr<TSMapPOI>&) override { ++others; }
  std::vector<std::shared_ptr<TSPOICluster>> clusters;
  int others = 0;
};

TEST_F(MapBaseViewTest, EveryViewSharesTheOneContext) {
  // Expects no context before the first view, so this holds only if no view was created earlier in
  // the same process.
  EXPECT_EQ(TSGLView::sharedContext(), nullptr);
  auto first = TSGLView::create({{0, 0}, {320, 480}});
  ASSERT_NE(first, nullptr);
  platform::EGLOffscreenContext* context = TSGLView::sharedContext();
  ASSERT_NE(context, nullptr);
  // A TSMapBaseView is given the same context as the plain TSGLView made above.
  auto second = TSMapBaseView::create({{0, 0}, {100, 100}});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(TSGLView::sharedContext(), context);
  first.reset();
  second.reset();
  EXPECT_EQ(TSGLView::sharedContext(), context) << "the context outlives the views";
}

TEST_F(MapBaseViewTest, AClusterIsReportedWithItsLeadingMemberFirst) {
  auto view = TSMapBaseView::create({{0, 0}, {320, 480}});
  ASSERT_NE(view, nullptr);
  ClusterReports delegate;
  view->setDelegate(&delegate);

  VXClusterPOIs custom;
  for (const int id : {11, 12, 13}) {
    VXCustomPOIInfo place;
    place.id = id;
    custom.customPOIs.push_back(place);
  }
  custom.isCustomPOICluster = true;
  struct Case {
    uint32_t selectedIndex;
    std::vector<int> order;
  };
  // An index outside the list, which the engine never gives, leaves the order as it came.
  for (const Case& test : {Case{2, {13, 11, 12}}, Case{0, {11, 12, 13}}, Case{5, {11, 12, 13}}}) {
    // With index 2 the member there (id 13) moves to the front and the rest keep their order,
    // giving 13, 11, 12 rather than a swap's 13, 12, 11; index 0 leaves the order unchanged.
    custom.selectedIndex = test.selectedIndex;
    // Cleared for each case, so the size check counts only this tap's report.
    delegate.clusters.clear();
    view->handleTapOnCluster(custom);
    ASSERT_EQ(delegate.clusters.size(), 1u);
    const auto& cluster = *delegate.clusters[0];
    EXPECT_TRUE(cluster.isCustomPOICluster());
    EXPECT_TRUE(cluster.mapPOIList().empty());
    std::vector<int> order;
    for (const auto& place : cluster.customPOIList()) {
      order.push_back(place->identifier());
    }
    EXPECT_EQ(order, test.order) << "selected " << test.selectedIndex;
  }

  // A map place cluster moves its own list; the custom list stays as it came.
  VXClusterPOIs places;
  for (const char* name : {"Port", "Casino", "Palais"}) {
    VXMapPOIInfo place;
    place.name = name;
    places.mapPOIs.push_back(place);
  }
  places.customPOIs = custom.customPOIs;
  // Index 1 brings Casino ahead of Port; Palais stays third.
  places.selectedIndex = 1;
  delegate.clusters.clear();
  view->handleTapOnCluster(places);
  ASSERT_EQ(delegate.clusters.size(), 1u);
  const auto& cluster = *delegate.clusters[0];
  EXPECT_FALSE(cluster.isCustomPOICluster());
  ASSERT_EQ(cluster.mapPOIList().size(), 3u);
  EXPECT_EQ(cluster.mapPOIList()[0]->name(), "Casino");
  EXPECT_EQ(cluster.mapPOIList()[1]->name(), "Port");
  // Had index 1 applied to the custom list, 12 would come first here.
  EXPECT_EQ(cluster.customPOIList()[0]->identifier(), 11);
}

TEST_F(MapBaseViewTest, WithoutTheEngineATapTakesNothingAndTheRegionIsTheSavedOne) {
  auto view = TSMapBaseView::create({{0, 0}, {320, 480}});
  ASSERT_NE(view, nullptr);
  ClusterReports delegate;
  view->setDelegate(&delegate);
  // With no engine the tap finds nothing, returns false and reaches no delegate callback.
  EXPECT_FALSE(view->handleTapAtPoint({100, 100}));
  EXPECT_TRUE(delegate.clusters.empty());
  EXPECT_EQ(delegate.others, 0);

  EXPECT_EQ(view->visibleRegion(), TSCoordinateRegion{}) << "no saved state";
  // The region is read back from the attached cache state, so it is checked there and through
  // visibleRegion.
  view->setCurrentCache(std::make_shared<TSMapViewCacheState>());
  const TSCoordinateRegion monaco{{43.7384, 7.4246}, 16};
  view->setVisibleRegion(monaco);
  EXPECT_EQ(view->currentCache()->tsRegionCurrentRegion(), monaco);
  EXPECT_EQ(view->visibleRegion(), monaco);
}

TEST_F(MapBaseViewTest, AnnotationSidesArePowersOfTwoAtTheScreenScale) {
  struct Case {
    int width;
    int height;
    int side;
  };
  // Each size is doubled for the scale and the larger side is rounded up to a power of two: 20 ×
  // 30 gives 60, hence 64; 32 gives exactly 64, but 33 gives 66, hence 128. Zero and negative
  // sides give 2, 5000 gives 10000, hence 16384, and INT_MAX stops at 1 << 30.
  const Case cases[] = {
      {20, 30, 64}, {0, 0, 2},           {1, 1, 2},
      {2, 1, 4},    {32, 32, 64},        {33, 1, 128},
      {-5, -7, 2},  {5000, 5000, 16384}, {INT_MAX, 1, 1 << 30},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(
        TSAnnotationBitmap::properAnnotationSizeForViewWithWidthAndHeight(test.width, test.height),
        test.side)
        << test.width << " x " << test.height;
  }
}

// The RGBA bytes of a square picture at (x, y).
std::vector<int> rgba(const std::vector<std::uint8_t>& pixels, int side, int x, int y) {
  // Row-major with four bytes per pixel; (23 × 64 + 32) × 4 = 6016 for the first check below. The
  // size_t cast keeps the product out of int range.
  const std::size_t at = (static_cast<std::size_t>(y) * side + x) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

TEST_F(MapBaseViewTest, AViewBecomesItsCentredSquareTopRowsFirst) {
  // 20 × 10 points, red above and half-transparent blue below.
  auto view = std::make_shared<platform::View>(platform::Rect{{50, 60}, {20, 10}});
  auto top = std::make_shared<platform::View>(platform::Rect{{0, 0}, {20, 5}});
  top->setBackgroundColor(platform::Color{1, 0, 0, 1});
  auto bottom = std::make_shared<platform::View>(platform::Rect{{0, 5}, {20, 5}});
  bottom->setBackgroundColor(platform::Color{0, 0, 1, 0.5});
  view->addSubview(top);
  view->addSubview(bottom);

  std::vector<std::uint8_t> pixels = TSAnnotationBitmap::convertViewToBitmap(*view);
  // 40 × 20 pixels centred in a square of 64.
  ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
  // The 40 × 20 pixels sit at column 12 and row 22 of the 64 square, since (64 − 40) / 2 = 12 and
  // (64 − 20) / 2 = 22. Red fills rows 22 to 31 and blue rows 32 to 41, so row 43 and column 10
  // fall outside.
  EXPECT_EQ(rgba(pixels, 64, 32, 23), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(rgba(pixels, 64, 13, 31), (std::vector<int>{255, 0, 0, 255}));
  // Premultiplied: blue at half alpha.
  EXPECT_EQ(rgba(pixels, 64, 32, 40), (std::vector<int>{0, 0, 128, 128}));
  EXPECT_EQ(rgba(pixels, 64, 32, 43), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(rgba(pixels, 64, 10, 32), (std::vector<int>{0, 0, 0, 0}));

  // The view's own transform turns it about the centre: a quarter turn stands it upright.
  view->setTransform(platform::AffineTransform::rotation(M_PI / 2));
  pixels = TSAnnotationBitmap::convertViewToBitmap(*view);
  ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
  // Upright, the picture spans columns 22 to 41 and rows 12 to 51; red takes columns 32 to 41 and
  // blue 22 to 31, and column 14 lies outside both.
  EXPECT_EQ(rgba(pixels, 64, 37, 14), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(rgba(pixels, 64, 26, 14), (std::vector<int>{0, 0, 128, 128}));
  EXPECT_EQ(rgba(pixels, 64, 14, 32)[3], 0);

  // 5000 points give a side of 16384 by the table above, and the conversion then returns no
  // pixels.
  view->setBounds({{0, 0}, {5000, 5000}});
  EXPECT_TRUE(TSAnnotationBitmap::convertViewToBitmap(*view).empty())
      << "a side above the engine's textures is refused";
}

}  // namespace
