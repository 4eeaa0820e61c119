// The callout over the map view: the built-in bubble kept on screen with its arrow under
// the place, following the map as it moves, and a delegate's own callout view. Each test
// runs in a process of its own (the kit starts once per process).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "TSMapsFramework/TSMaps/Common/settings/TSAnimationSettings.h"
#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/Common/places/TSAnnotationView.h"
#include "TSMapsFramework/TSMaps/View/controls/TSCalloutView.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class CalloutDelegate : public TSMapViewDelegate, public TSCalloutViewDelegate {
 public:
  void mapViewDidChangeToRegion(TSMapView*, const TSCoordinateRegion& region) override {
    lastRegion = region;
  }
  bool respondsToCalloutViewForAnnotation() const override { return answersViews; }
  std::shared_ptr<platform::View> mapViewCalloutViewForAnnotation(
      TSMapView*, const std::shared_ptr<TSAnnotation>& annotation) override {
    askedFor = annotation;
    return answer;
  }
  void calloutViewDidTapLeftButton(TSCalloutView& callout, platform::Button& button) override {
    leftTaps.push_back({&callout, &button});
  }
  // As an application does: a tapped annotation opens the built-in callout over it.
  void mapViewDidSelectAnnotation(TSMapView* mapView,
                                  const std::shared_ptr<TSAnnotation>& annotation) override {
    selected.push_back(annotation);
    if (opensCalloutOnSelection && mapView != nullptr) {
      mapView->showCalloutForAnnotation(annotation, {0, 25}, false);
    }
  }

  std::optional<TSCoordinateRegion> lastRegion;
  bool answersViews = false;
  std::shared_ptr<platform::View> answer;
  std::shared_ptr<TSAnnotation> askedFor;
  std::vector<std::pair<TSCalloutView*, platform::Button*>> leftTaps;
  bool opensCalloutOnSelection = false;
  std::vector<std::shared_ptr<TSAnnotation>> selected;
};

// The built-in bubble's frame and its arrow's centre, from the bubble's left edge, for an
// anchor in a view 320 points wide, as the map view must place them.
struct Placement {
  double left;
  double arrowCentre;
};
Placement expectedPlacement(platform::Point anchor) {
  double left = std::max(0.0, anchor.x - 150);
  left = std::trunc(left);
  if (anchor.x + 150 > 320) {
    left = 20;
  }
  if (anchor.x < 60) {
    left = anchor.x - 60;
  }
  if (anchor.x > 260) {
    left = anchor.x - 240;
  }
  left = std::trunc(left);
  return {left, anchor.x - left};
}

class CalloutTest : public MapViewFixture {
 protected:
  void SetUp() override {
    MapViewFixture::SetUp();
    // The callout's pictures are drawn by the build into the built kit bundle.
    std::filesystem::copy(std::filesystem::path(YPK_BUILT_BUNDLE) / "MapViewResources",
                          bundle.kitBundle() / "MapViewResources",
                          std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    if (mapView != nullptr) {
      mapView->setDelegate(nullptr);
    }
    MapViewFixture::TearDown();
  }

  void expectBubbleAt(platform::Point anchor) {
    const Placement placement = expectedPlacement(anchor);
    const platform::Rect frame = mapView->calloutView()->frame();
    EXPECT_DOUBLE_EQ(frame.origin.x, placement.left) << anchor.x;
    EXPECT_DOUBLE_EQ(frame.origin.y, std::trunc(anchor.y) - 50) << anchor.y;
    EXPECT_EQ(frame.size, (platform::Size{300, 50}));
    const platform::Rect arrow = mapView->calloutView()->middleImageView()->frame();
    EXPECT_NEAR(arrow.origin.x + arrow.size.width / 2, placement.arrowCentre, 1e-9) << anchor.x;
  }

  // Pumps until a drawn frame reported a region at this zoom level.
  bool regionReportedAtZoom(float zoom) {
    return pumpUntil([&] {
      return recorder.lastRegion && std::fabs(recorder.lastRegion->zoomLevel - zoom) < 1e-3f;
    });
  }

  CalloutDelegate recorder;
};

TEST_F(CalloutTest, ANewBuiltInCalloutIsHiddenWithItsArrowInTheMiddle) {
  const auto callout = TSCalloutView::calloutView();
  EXPECT_TRUE(callout->isHidden());
  EXPECT_EQ(callout->frame(), (platform::Rect{{10, 100}, {300, 50}}));
  EXPECT_EQ(callout->middleImageView()->frame(), (platform::Rect{{140, 0}, {20, 65}}));
  EXPECT_EQ(callout->rightButton()->frame(), (platform::Rect{{250, 0}, {50, 50}}));
  EXPECT_EQ(callout->titleLabel()->text(), "Title");
  EXPECT_EQ(callout->subtitleLabel()->font().pointSize(), 12);
  EXPECT_TRUE(callout->dynamicArrowPositioning());
  EXPECT_FLOAT_EQ(callout->minZoomLevel(), 1.0f);
  // Every picture is found in the kit bundle, at the screen's scale.
  ASSERT_NE(callout->middleImageView()->image(), nullptr);
  EXPECT_EQ(callout->middleImageView()->image()->scale(), 2);
  EXPECT_EQ(callout->middleImageView()->image()->capInsets(),
            (platform::EdgeInsets{24, 0, 41, 31}));
  EXPECT_NE(callout->leftImageView()->image(), nullptr);
  EXPECT_NE(callout->rightImageView()->image(), nullptr);
  EXPECT_NE(callout->leftButton()->currentImage(), nullptr);
  EXPECT_NE(callout->rightButton()->currentImage(), nullptr);
}

// The placement rule for anchors along a 320-point view, near both edges and between, and
// anchors that are no numbers (the frame stays).
TEST_F(CalloutTest, TheBubbleStaysOnScreenWithItsArrowUnderTheAnchor) {
  startKit();
  makeWindowAndMapView();
  const struct {
    double x;
    double left;
    double arrowCentre;
  } rows[] = {{30, -30, 60},   {160, 10, 150}, {300, 60, 240}, {0, -60, 60},
              {59.5, 0, 59.5}, {200, 20, 180}, {320, 80, 240}};
  for (const auto& row : rows) {
    mapView->positionCalloutViewWithScreenPoint({row.x, 200.7});
    const platform::Rect frame = mapView->calloutView()->frame();
    EXPECT_DOUBLE_EQ(frame.origin.x, row.left) << row.x;
    EXPECT_DOUBLE_EQ(frame.origin.y, 150) << row.x;
    const platform::Rect arrow = mapView->calloutView()->middleImageView()->frame();
    EXPECT_DOUBLE_EQ(arrow.origin.x + 10, row.arrowCentre) << row.x;
    EXPECT_EQ(arrow.size, (platform::Size{20, 65}));
  }
  mapView->positionCalloutViewWithScreenPoint({160, 200});
  const platform::Rect placed = mapView->calloutView()->frame();
  for (const platform::Point anchor : {platform::Point{kNaN, 100}, platform::Point{100, kNaN}}) {
    mapView->positionCalloutViewWithScreenPoint(anchor);
    EXPECT_EQ(mapView->calloutView()->frame(), placed);
    EXPECT_DOUBLE_EQ(mapView->calloutView()->middleImageView()->frame().origin.x, 140);
  }
  EXPECT_FALSE(TSMapView::frameIsValid({{0, kNaN}, {1, 1}}));
  EXPECT_TRUE(TSMapView::frameIsValid({{1e30, -1e30}, {0, 0}}));

  // Without the dynamic rule, centred over the anchor.
  mapView->calloutView()->setDynamicArrowPositioning(false);
  mapView->positionCalloutViewWithScreenPoint({30, 200});
  EXPECT_EQ(mapView->calloutView()->frame(), (platform::Rect{{-120, 150}, {300, 50}}));
}

TEST_F(CalloutTest, TheBuiltInCalloutFollowsTheMapAndLeavesTheScreenWhenZoomedFarOut) {
  showMapAt(monacoHarbour());
  mapView->setDelegate(&recorder);
  const platform::Location place{43.7380, 7.4230};
  mapView->showCalloutAtLocation(place, {0, 25}, false);
  const auto& callout = mapView->calloutView();
  EXPECT_FALSE(callout->isHidden());
  platform::Point point = mapView->pointForCoordinate(place);
  expectBubbleAt({point.x, point.y - 25});

  // The bubble's white inside it, in the window's picture (away from the texts and
  // buttons).
  const platform::Rect frame = callout->frame();
  const platform::Bitmap shown = screenshot();
  for (const platform::Point inside :
       {platform::Point{frame.origin.x + 200, frame.origin.y + 45},
        platform::Point{frame.origin.x + 150, frame.origin.y + 12}}) {
    const auto pixel = shown.pixel(static_cast<int>(inside.x * 2), static_cast<int>(inside.y * 2));
    EXPECT_GE(pixel[0], 250) << inside.x << "," << inside.y;
    EXPECT_GE(pixel[1], 250);
    EXPECT_GE(pixel[2], 250);
  }

  // A pan of 40 points to the left: the frame reporting the new region moves the bubble.
  platform::TouchSynthesizer touches(*window);
  touches.pan({200, 300}, {160, 300}, 10, 0.3, 1, 0.3);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(recorder.lastRegion.has_value());
  const platform::Point moved = mapView->pointForCoordinate(place);
  EXPECT_NEAR(moved.x, point.x - 40, 1.0);
  EXPECT_NEAR(moved.y, point.y, 1.0);
  expectBubbleAt({moved.x, moved.y - 25});

  // At the callout's minimum zoom level it is moved off screen, at its size; above it,
  // back at its anchor.
  mapView->setVisibleRegion({place, 1.0f});
  ASSERT_TRUE(regionReportedAtZoom(1.0f));
  EXPECT_EQ(callout->frame(), (platform::Rect{{640, 960}, {300, 50}}));
  mapView->setVisibleRegion({place, 1.5f});
  ASSERT_TRUE(regionReportedAtZoom(1.5f));
  point = mapView->pointForCoordinate(place);
  expectBubbleAt({point.x, point.y - 25});
}

// The whole way an application takes: a tap on a pin drawn from a view reaches the delegate
// with that annotation, and the delegate's callout stands over it.
TEST_F(CalloutTest, ATapOnAPinSelectsItsAnnotationWhoseDelegateOpensTheBubbleOverIt) {
  showMapAt(monacoHarbour());
  mapView->setDelegate(&recorder);
  recorder.opensCalloutOnSelection = true;
  auto redSquare = std::make_shared<platform::View>(platform::Rect{{0, 0}, {40, 40}});
  redSquare->setBackgroundColor(platform::Color{1, 0, 0, 1});
  auto annotation = TSAnnotation::annotation();
  annotation->setIdentifier(7);
  annotation->setLocation({43.738430, 7.425939});
  annotation->setAnnotationView(std::make_shared<TSAnnotationView>(redSquare, "pin"));
  ASSERT_TRUE(mapView->addAnnotation(annotation, *TSAnimationSettings::animationSettings()));
  ASSERT_TRUE(settle());
  const platform::Point point = mapView->pointForCoordinate(annotation->location());

  platform::TouchSynthesizer touches(*window);
  touches.tap(point);
  ASSERT_TRUE(pumpUntil([&] { return !recorder.selected.empty(); }));
  ASSERT_EQ(recorder.selected.size(), 1u);
  EXPECT_EQ(recorder.selected[0], annotation);

  const auto& callout = mapView->calloutView();
  EXPECT_FALSE(callout->isHidden());
  EXPECT_EQ(mapView->customCalloutView(), nullptr);
  expectBubbleAt({point.x, point.y - 25});
  const platform::Rect frame = callout->frame();
  const platform::Bitmap shown = screenshot();
  for (const platform::Point inside :
       {platform::Point{frame.origin.x + 200, frame.origin.y + 45},
        platform::Point{frame.origin.x + 150, frame.origin.y + 12}}) {
    const auto pixel = shown.pixel(static_cast<int>(inside.x * kScreenScale),
                                   static_cast<int>(inside.y * kScreenScale));
    EXPECT_GE(pixel[0], 250) << inside.x << "," << inside.y;
    EXPECT_GE(pixel[1], 250);
    EXPECT_GE(pixel[2], 250);
  }
}

TEST_F(CalloutTest, ADelegatesOwnViewGoesOnTopInPlaceOfTheBubble) {
  showMapAt(monacoHarbour());
  mapView->setDelegate(&recorder);
  recorder.answersViews = true;
  auto annotation = TSAnnotation::annotation();
  annotation->setLocation({43.7386, 7.4250});
  auto own = std::make_shared<platform::View>(platform::Rect{{0, 0}, {100, 40}});
  recorder.answer = own;

  mapView->showCalloutForAnnotation(annotation, {7, 25}, false);
  EXPECT_EQ(recorder.askedFor, annotation);
  EXPECT_EQ(mapView->customCalloutView(), own);
  EXPECT_EQ(mapView->subviews().back(), own);
  EXPECT_TRUE(mapView->calloutView()->isHidden());
  const platform::Point point = mapView->pointForCoordinate(annotation->location());
  EXPECT_EQ(own->frame(), (platform::Rect{{point.x - 50, point.y - 25 - 40}, {100, 40}}));

  // It follows the map too.
  mapView->setVisibleRegion({{43.7390, 7.4246}, 16.0f});
  ASSERT_TRUE(settle());
  const platform::Point moved = mapView->pointForCoordinate(annotation->location());
  EXPECT_EQ(own->frame(), (platform::Rect{{moved.x - 50, moved.y - 65}, {100, 40}}));
  // And the map view's new size, taken by the map below before the callout is placed.
  const platform::Rect fullFrame = mapView->frame();
  mapView->setFrame({fullFrame.origin, {fullFrame.size.width, fullFrame.size.height - 64}});
  window->layoutIfNeeded();
  const platform::Point resized = mapView->pointForCoordinate(annotation->location());
  EXPECT_NEAR(resized.y, moved.y - 32, 0.5);
  EXPECT_EQ(own->frame(), (platform::Rect{{resized.x - 50, resized.y - 65}, {100, 40}}));
  mapView->setFrame(fullFrame);
  window->layoutIfNeeded();

  // A second show removes the earlier view first; an answer of none gives the bubble.
  auto second = std::make_shared<platform::View>(platform::Rect{{0, 0}, {80, 30}});
  recorder.answer = second;
  mapView->showCalloutForAnnotation(annotation, {0, 0}, false);
  EXPECT_EQ(own->superview(), nullptr);
  EXPECT_EQ(second->superview(), mapView.get());
  recorder.answer = nullptr;
  mapView->showCalloutForAnnotation(annotation, {0, 25}, false);
  EXPECT_EQ(second->superview(), nullptr);
  EXPECT_EQ(mapView->customCalloutView(), nullptr);
  EXPECT_FALSE(mapView->calloutView()->isHidden());
  expectBubbleAt({moved.x, moved.y - 25});

  mapView->hideCallout();
  EXPECT_TRUE(mapView->calloutView()->isHidden());
  recorder.answer = own;
  mapView->showCalloutForAnnotation(annotation, {0, 25}, false);
  mapView->hideCallout();
  EXPECT_EQ(own->superview(), nullptr);
  EXPECT_EQ(mapView->customCalloutView(), nullptr);
}

TEST_F(CalloutTest, ATapOnTheLeftButtonReachesTheCalloutsDelegate) {
  showMapAt(monacoHarbour());
  const auto& callout = mapView->calloutView();
  callout->setDelegate(&recorder);
  mapView->showCalloutAtLocation({43.7384, 7.4246}, {0, 25}, false);
  const platform::Rect frame = callout->frame();
  platform::TouchSynthesizer touches(*window);
  touches.tap({frame.origin.x + 25, frame.origin.y + 25});
  platform::MainLoop::runFor(std::chrono::milliseconds(50));
  ASSERT_EQ(recorder.leftTaps.size(), 1u);
  EXPECT_EQ(recorder.leftTaps[0].first, callout.get());
  EXPECT_EQ(recorder.leftTaps[0].second, callout->leftButton().get());
  callout->setDelegate(nullptr);
}

// Places that do not project, offsets far beyond any screen and places off screen: the
// frame is kept or placed far away, and the window still draws.
TEST_F(CalloutTest, UnusablePlacesAndHugeOffsetsDoNoHarm) {
  showMapAt(monacoHarbour());
  mapView->showCalloutAtLocation({43.7384, 7.4246}, {0, 25}, false);
  const platform::Rect placed = mapView->calloutView()->frame();
  mapView->showCalloutAtLocation({kNaN, kNaN}, {0, 25}, false);
  EXPECT_EQ(mapView->calloutView()->frame(), placed);
  for (const double offset : {1e30, -1e30}) {
    mapView->showCalloutAtLocation({43.7384, 7.4246}, {offset, offset}, false);
    EXPECT_TRUE(TSMapView::frameIsValid(mapView->calloutView()->frame()));
    screenshot();
  }
  mapView->showCalloutAtLocation({-43.0, -170.0}, {0, 25}, false);
  EXPECT_FALSE(mapView->calloutView()->isHidden());
  screenshot();
}

}  // namespace
