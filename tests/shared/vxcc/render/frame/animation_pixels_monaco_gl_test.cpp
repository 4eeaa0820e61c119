// The marker pulse and an arriving place in whole frames of Monaco, the animations advanced
// by the test on a hand clock (the timer is stopped). Each test is a process of its own.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/frame/AnimationCallbacks.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

// Beside the harbour, on bare ground where no area is drawn.
constexpr double kLongitude = 7.4265;
constexpr double kLatitude = 43.7380;

int difference(const platform::RGBAImage& a, const platform::RGBAImage& b, int x, int y) {
  const auto p = a.pixel(x, y);
  const auto q = b.pixel(x, y);
  int most = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    most = std::max(most, std::abs(static_cast<int>(p[c]) - static_cast<int>(q[c])));
  }
  return most;
}

// Pixels of the box (half side `half` about a point) that differ by more than 8.
int changedPixels(const platform::RGBAImage& a, const platform::RGBAImage& b, int cx, int cy,
                  int half) {
  int changed = 0;
  for (int y = cy - half; y <= cy + half; ++y) {
    for (int x = cx - half; x <= cx + half; ++x) {
      changed += difference(a, b, x, y) > 8 ? 1 : 0;
    }
  }
  return changed;
}

// The pulse's draw callback, counted; it draws through the renderer's own callback only while
// `pulseDrawsMarker` is on, so that a frame shows who else draws the marker.
std::atomic<int> pulseDraws{0};
std::atomic<bool> pulseDrawsMarker{true};
void countedPulseDraw(const std::shared_ptr<AnimationObject>& object, void* owner) {
  ++pulseDraws;
  if (pulseDrawsMarker.load()) {
    drawCcpPulse(object, owner);
  }
}

class AnimationPixelsTest : public MonacoEngineGLTest {
 protected:
  explicit AnimationPixelsTest(bool labels = false)
      : MonacoEngineGLTest(
            MonacoEngineOptions{.log = false, .worldTextures = false, .labels = labels}) {}

  void SetUp() override {
    MonacoEngineGLTest::SetUp();
    animations().stop();
    animations().setClock([this] { return now; });
    VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
    VX_SetZoom(17.0f, 0, 0);
  }

  static AnimationController& animations() { return renderer().animations(); }

  platform::RGBAImage frame() {
    render();
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  // Frames, a while apart for the builds on the renderer's threads, until one reports complete:
  // with nothing moved, the frames after it are the same.
  void stableFrame() {
    for (int attempt = 0; attempt < 4 * kFrameLimit; ++attempt) {
      render();
      if (renderer().lastFrame().complete()) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    ADD_FAILURE() << "the picture never settled";
  }

  void tickAfter(double ms) {
    now += ms * 1000.0;
    animations().tick();
  }

  // The screen point of the view's centre position, rounded.
  static void centre(int& x, int& y) {
    double sx = 0.0;
    double sy = 0.0;
    VX_GPSToScreen(kLongitude, kLatitude, &sx, &sy);
    x = static_cast<int>(std::lround(sx));
    y = static_cast<int>(std::lround(sy));
  }

  platform::RGBAImage frameWithoutMarker() {
    VX_SetCCPIcon(11);
    platform::RGBAImage image = frame();
    VX_SetCCPIcon(3);
    return image;
  }

  double now = 10'000'000.0;
};

TEST_F(AnimationPixelsTest, PulseRingUnderTheMarkerThenTheMarkerAlone) {
  VX_SetCCPIcon(3);
  VX_ShowAccuracyCircle(0);
  VX_SetHeadingMode(0);
  renderer().setCCPPositionGPS(kLongitude, kLatitude, 1.0f, 0);
  stableFrame();
  const platform::RGBAImage plain = frame();
  const platform::RGBAImage hidden = frameWithoutMarker();
  int cx = 0;
  int cy = 0;
  centre(cx, cy);
  const int markerHalf = renderer().ccpMarker().iconSize(3).first / 2;
  ASSERT_GT(markerHalf, 4);
  ASSERT_GT(changedPixels(plain, hidden, cx, cy, markerHalf / 2), 0);

  VXCCPAnimationInfo pulse;
  pulse.animationType = 3;
  pulse.duration = 1000;
  pulse.fadeOutTime = 1000;
  pulse.span = 3.0f;
  pulse.color = {1.0f, 0.0f, 0.0f, 1.0f};
  ASSERT_EQ(VX_SetCCPAnimation(pulse), 1);
  const auto listed = animations().snapshot();
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_EQ(listed.front()->kind(), AnimationObject::kMarkerPulse);
  listed.front()->setCallbacks(&countedPulseDraw, nullptr);
  tickAfter(1000);  // the halo at span 3
  pulseDraws = 0;
  const platform::RGBAImage pulsing = frame();
  // Drawn once by the frame's animations, the plain marker on top: its centre as without the
  // pulse.
  EXPECT_EQ(pulseDraws.load(), 1);
  EXPECT_LE(difference(pulsing, plain, cx, cy), 6);
  // Redder beside the marker, within the halo's half size of 3 marker halves (red rises above
  // blue, on a ground whose red may already be near full); the ground beyond.
  const auto ring = pulsing.pixel(cx + markerHalf + markerHalf / 4, cy);
  const auto ground = plain.pixel(cx + markerHalf + markerHalf / 4, cy);
  EXPECT_GT((static_cast<int>(ring[0]) - static_cast<int>(ring[2])) -
                (static_cast<int>(ground[0]) - static_cast<int>(ground[2])),
            40);
  EXPECT_GT(static_cast<int>(ground[2]) - static_cast<int>(ring[2]), 40);
  EXPECT_LE(difference(pulsing, plain, cx + 3 * markerHalf + 4, cy), 2);
  // The ordered pass leaves the marker to the pulse: without the pulse's drawing, no marker.
  pulseDrawsMarker = false;
  pulseDraws = 0;
  const platform::RGBAImage undrawn = frame();
  pulseDrawsMarker = true;
  EXPECT_EQ(pulseDraws.load(), 1);
  EXPECT_EQ(changedPixels(undrawn, hidden, cx, cy, markerHalf / 2), 0);

  // The end: the next tick removes it and the ordered pass draws the marker alone.
  tickAfter(1001);
  tickAfter(1);
  EXPECT_EQ(animations().animationCount(), 0u);
  pulseDraws = 0;
  const platform::RGBAImage after = frame();
  EXPECT_EQ(pulseDraws.load(), 0);
  EXPECT_LE(difference(after, plain, cx + markerHalf + markerHalf / 4, cy), 2);
  EXPECT_EQ(changedPixels(after, plain, cx, cy, markerHalf / 2), 0);
  EXPECT_EQ(changedPixels(after, plain, kSide / 2, kSide / 2, kSide / 2 - 1), 0);
}

TEST_F(AnimationPixelsTest, ArrivingPlaceDropsFromAboveAndStandsAtItsEnd) {
  VX_SetCCPIcon(3);
  renderer().setCCPPositionGPS(kLongitude + 0.002, kLatitude, 1.0f, 0);
  stableFrame();
  const platform::RGBAImage plain = frame();
  int cx = 0;
  int cy = 0;
  centre(cx, cy);
  const vec2<double> position = gpsToMercator(kLongitude, kLatitude);
  VXCustomPOIInfo place;
  place.id = 9;
  place.x = position.x;
  place.y = position.y;
  place.iconCode = 33;
  place.anchorX = 16;
  place.anchorY = 32;
  place.animationType = 1;
  place.animationDuration = 500;
  VXEngineState::instance().customPoiLayer->addCustomPOI(place);
  // At t = 0 the icon stands above the top edge: nothing where it will stand.
  const platform::RGBAImage start = frame();
  EXPECT_EQ(changedPixels(start, plain, cx, cy - 16, 14), 0);
  // A running drop leaves the marker to the ordered pass.
  double markerX = 0.0;
  double markerY = 0.0;
  VX_GPSToScreen(kLongitude + 0.002, kLatitude, &markerX, &markerY);
  const auto mx = static_cast<int>(std::lround(markerX));
  const auto my = static_cast<int>(std::lround(markerY));
  ASSERT_GT(changedPixels(plain, frameWithoutMarker(), mx, my, 4), 0);
  EXPECT_EQ(changedPixels(start, plain, mx, my, 4), 0);
  // Its end: the annotation pass draws the stored place at its position.
  tickAfter(521);
  tickAfter(1);
  VXCustomPOIInfo stored;
  ASSERT_TRUE(VXEngineState::instance().customPoiLayer->copyCustomPOI(9, stored));
  // Only the labels' annotation pass draws stored places; no other frame is compared now.
  renderer().setLabelPasses(
      std::shared_ptr<FrameLabelPasses>(std::shared_ptr<void>{}, &renderer().mapLabelPasses()));
  const platform::RGBAImage standing = frame();
  EXPECT_GT(changedPixels(standing, plain, cx, cy - 16, 14), 50);
}

}  // namespace
