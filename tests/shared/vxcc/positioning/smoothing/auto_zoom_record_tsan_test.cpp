// The navigation auto-zoom of the animation record on a renderer's camera: positions notified
// to the record, its ticks stepped by hand on a test clock (its own thread is stopped).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

std::vector<std::pair<int, bool>> finished;
void recordFinished(int channel, bool inertia) {
  finished.emplace_back(channel, inertia);
}

class AutoZoomRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    finished.clear();
    VXCallbackRegistry::instance().set(kAnimationsFinishedSlot, &recordFinished);
    VXInitParameters parameters;
    renderer =
        MapRenderer::construct(parameters, nullptr, nullptr, nullptr, &view, nullptr, nullptr);
    renderer->setZoom(17.0f);
    record = std::make_unique<AnimationThread>(view, renderer, [this] { return now.load(); });
    record->stop();
    record->autoZoom.store(true);
    ASSERT_TRUE(record->setZoomLevelsForSpeed({{0, 50, 17}, {40, 200, 15}}));
  }
  void TearDown() override {
    record.reset();
    MapRenderer::destroy(renderer);
    VXCallbackRegistry::instance().clearAll();
  }

  // A Monaco position at a speed in km/h, a second after the previous one.
  void drive(double kmh) {
    now += 1000000;
    record->onNewPosition(GpsPosition(43.7384, 7.4246, 90.0, kmh / 3.6, 5.0));
  }
  // Ticks until the view rests; false past a minute.
  bool runToEnd() {
    for (int elapsed = 0; record->smoother.isAnimating(); elapsed += AnimationThread::kPeriodMs) {
      if (elapsed > 60000) {
        return false;
      }
      now += AnimationThread::kPeriodMs * 1000;
      record->tick();
    }
    return true;
  }
  ViewSmoother::Track zoomTrack() { return record->smoother.track(ViewSmoother::kChannelZoom); }

  std::atomic<int64_t> now{5000000};
  VXViewState view;
  MapRenderer* renderer = nullptr;
  std::unique_ptr<AnimationThread> record;
};

TEST_F(AutoZoomRecordTest, ASpeedOutsideItsBandStartsAQuietUntimedZoom) {
  drive(60);
  ViewSmoother::Track track = zoomTrack();
  ASSERT_TRUE(track.animating);
  EXPECT_EQ(track.durationMs, -1);
  EXPECT_EQ(track.targetValueX, 15.0);
  EXPECT_EQ(track.easingCurves.back(), 10);
  EXPECT_TRUE(record->autoZoomAnimating.load());

  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(renderer->getZoom(), 15.0f);
  EXPECT_TRUE(finished.empty()) << "the auto-zoom's finish is not reported";
  EXPECT_EQ(zoomTrack().easingCurves, std::vector<int>{0});

  // Within 0.3 of the band's zoom nothing starts; back in the slow band the zoom returns.
  drive(61);
  EXPECT_FALSE(record->autoZoomAnimating.load());
  drive(45);
  EXPECT_EQ(zoomTrack().targetValueX, 17.0);
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(renderer->getZoom(), 17.0f);
  // A speed below every band: the default zoom.
  ASSERT_TRUE(record->setZoomLevelsForSpeed({{20, 50, 16}}));
  drive(10);
  EXPECT_EQ(zoomTrack().targetValueX, 17.5);
}

TEST_F(AutoZoomRecordTest, AUserZoomIsNeverReplaced) {
  record->smoother.animateZoom(12.0f, 5000);
  drive(60);
  ViewSmoother::Track track = zoomTrack();
  EXPECT_EQ(track.targetValueX, 12.0);
  EXPECT_EQ(track.durationMs, 5000);
  EXPECT_EQ(track.easingCurves, std::vector<int>{0});
  EXPECT_TRUE(record->autoZoomAnimating.load());
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{2, false}}));
  EXPECT_EQ(renderer->getZoom(), 12.0f);
}

TEST_F(AutoZoomRecordTest, NothingWhileOffOrNotFollowingAndRefusedTablesKeepTheOld) {
  record->autoZoom.store(false);
  drive(60);
  EXPECT_FALSE(zoomTrack().animating);
  record->autoZoom.store(true);
  record->positionSmoother.setFollowPosition(false);
  drive(60);
  EXPECT_FALSE(zoomTrack().animating);

  EXPECT_FALSE(record->setZoomLevelsForSpeed({{60, 40, 15}, {100, 50, 16}}));
  EXPECT_EQ(record->zoomLevelsForSpeed(),
            (std::vector<VXZoomLevelsForSpeed>{{0, 50, 17}, {50, 200, 15}}));
}

}  // namespace
