// The marker pulse through the flat interface and custom places that arrive animated, on the
// engine's own controller driven by a hand clock, without GL. Each test starts the one engine
// of its process.

#include <gtest/gtest.h>

#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

namespace {

class AnimationInterfaceTest : public ScratchEngineTest {
 protected:
  // The timer is stopped so the test alone ticks, at times it chooses.
  void startTicking() {
    start();
    controller().stop();
    controller().setClock([this] { return now; });
    controller().setVisibleArea(MercatorBox{0, 0, 2000, 2000});
  }
  void tickAfter(double ms) {
    now += ms * 1000.0;
    controller().tick();
  }
  static AnimationController& controller() {
    return VXEngineState::instance().renderer->animations();
  }
  static CustomPoiLayer& layer() { return *VXEngineState::instance().customPoiLayer; }
  static bool stored(int32_t id, VXCustomPOIInfo* out = nullptr) {
    VXCustomPOIInfo copy;
    const bool found = layer().copyCustomPOI(id, copy);
    if (out != nullptr) {
      *out = copy;
    }
    return found;
  }
  static VXCustomPOIInfo arriving(int32_t id, int32_t type, uint32_t texture = 0) {
    VXCustomPOIInfo place;
    place.id = id;
    place.x = 1000.0;
    place.y = 1000.0;
    place.animationType = type;
    place.animationDuration = 100;
    if (texture != 0) {
      place.ownTexture = 1;
      place.texture = texture;
    }
    return place;
  }

  double now = 5'000'000.0;
};

TEST_F(AnimationInterfaceTest, PulseAnswers) {
  VXCCPAnimationInfo pulse;
  pulse.animationType = 3;
  pulse.duration = 100;
  pulse.fadeOutTime = 100;
  EXPECT_EQ(VX_SetCCPAnimation(pulse), 0);
  startTicking();
  EXPECT_EQ(VX_StopCCPAnimation(), 0);
  EXPECT_EQ(VX_SetCCPAnimation(pulse), 1);
  tickAfter(250);
  EXPECT_FALSE(controller().ccpAnimationRunning());
  EXPECT_EQ(VX_StopCCPAnimation(), 1);
  pulse.animationType = 4;
  EXPECT_EQ(VX_SetCCPAnimation(pulse), 0);
}

TEST_F(AnimationInterfaceTest, ArrivingPlaceJoinsTheLayerAtItsEnd) {
  startTicking();
  VXCustomPOIInfo place = arriving(5, 1);
  layer().addCustomPOI(place);
  EXPECT_FALSE(stored(5));
  tickAfter(60);
  EXPECT_FALSE(stored(5));
  tickAfter(61);  // past the 120 ms: ended
  tickAfter(1);   // removed, finished
  EXPECT_TRUE(stored(5));
  EXPECT_EQ(controller().animationCount(), 0u);
}

TEST_F(AnimationInterfaceTest, UnknownAnimationTypesAreStoredAtOnce) {
  startTicking();
  for (const int32_t type : {3, -1, 0}) {
    VXCustomPOIInfo place = arriving(10 + type, type);
    layer().addCustomPOI(place);
    EXPECT_TRUE(stored(10 + type)) << "type " << type;
  }
  EXPECT_EQ(controller().animationCount(), 0u);
}

TEST_F(AnimationInterfaceTest, PlaceDeletedWhileArrivingIsNeverShownAndItsTextureQueued) {
  startTicking();
  GLObjectList& objects = *VXEngineState::instance().glObjects;
  const std::size_t queued = objects.pendingTextures();
  VXCustomPOIInfo place = arriving(6, 2, 77);
  // A texture the layer made: it holds the entry naming it.
  layer().iconStore().textures[6] = TextureRecord{77, 32, 32};
  layer().addCustomPOI(place);
  layer().deleteCustomPOI(6);
  tickAfter(1);
  EXPECT_FALSE(stored(6));
  EXPECT_EQ(controller().animationCount(), 0u);
  // No context on this thread: the name waits for the GL thread's next frame.
  EXPECT_EQ(objects.pendingTextures(), queued + 1);
}

TEST_F(AnimationInterfaceTest, PlaceAddedAgainWhileArrivingIsRefused) {
  startTicking();
  VXCustomPOIInfo place = arriving(7, 1, 78);
  EXPECT_TRUE(layer().addCustomPOI(place));
  VXCustomPOIInfo again = arriving(7, 0, 78);
  again.x = 1500.0;
  EXPECT_FALSE(layer().addCustomPOI(again));
  tickAfter(200);
  tickAfter(1);
  VXCustomPOIInfo kept;
  ASSERT_TRUE(stored(7, &kept));
  EXPECT_DOUBLE_EQ(kept.x, 1000.0);
  EXPECT_EQ(VXEngineState::instance().glObjects->pendingTextures(), 0u);
}

}  // namespace
