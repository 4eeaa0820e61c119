/*
 * Tests the engine state singleton: its starting values, its links to the process-wide callback
 * registry and redraw flags, and the order in which destroy releases what it holds. It also checks
 * the zoom scale table and the default start-up parameters. The tests share process-wide objects,
 * so each assumes no earlier test has filled them: the state must be uninitialised and the zoom
 * table unfilled when they run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"

namespace {

TEST(EngineStateTest, StartsEmptyWithEnglishAsMapLanguage) {
  VXEngineState& state = VXEngineState::instance();
  EXPECT_EQ(&state, &VXEngineState::instance());
  EXPECT_FALSE(state.initialized.load());
  EXPECT_FALSE(state.finalizing.load());
  EXPECT_EQ(state.mapAccess, nullptr);
  EXPECT_EQ(state.currentStyle.load(), nullptr);
  EXPECT_TRUE(state.styles.empty());
  EXPECT_EQ(state.mapLanguage.load(), 1);
  EXPECT_EQ(state.fallbackLanguage.load(), 1);
  EXPECT_EQ(state.searchLanguage.load(), 0);
  EXPECT_EQ(state.mapLanguageCode, "en");
  EXPECT_TRUE(state.fallbackLanguageCode.empty());
  // The state refers to the process-wide registry and redraw pair.
  EXPECT_EQ(&state.callbacks, &VXCallbackRegistry::instance());
  EXPECT_EQ(&state.redraw, &VXRedrawFlags::instance());
  // raiseRedraw sets needsRedraw and bit 0 of changeFlags on the shared flags. The check masks
  // changeFlags with 1 because other bits may already be set.
  state.raiseRedraw();
  EXPECT_TRUE(VXRedrawFlags::instance().needsRedraw.load());
  EXPECT_EQ(VXRedrawFlags::instance().changeFlags.load() & 1, 1);
}

// Whether the area objects were released while the state's own objects still existed.
bool areaObjectsReleasedFirst = false;

TEST(EngineStateTest, DestroyReleasesTheAreaObjectsFirstThenFreesItsOwnAndEmptiesItself) {
  VXEngineState& state = VXEngineState::instance();
  // The state must hold nothing yet, so this test relies on the one before it having built
  // nothing.
  EXPECT_FALSE(state.anyObjectBuilt());
  auto* style = new StyleCollection();
  state.glObjects = new GLObjectList();
  state.shaderSetup = new ShaderSetup{"shaders/"};
  state.styles[2] = style;
  state.currentStyle.store(style);
  state.labelCapHeights[3] = 9;
  EXPECT_TRUE(state.anyObjectBuilt());

  // The callback runs while glObjects, shaderSetup and the one style are still held. A global
  // records what it saw, because the lambda captures nothing.
  state.destroy([](VXEngineState& released) {
    areaObjectsReleasedFirst = released.glObjects != nullptr && released.shaderSetup != nullptr &&
                               released.styles.size() == 1;
  });

  EXPECT_TRUE(areaObjectsReleasedFirst);
  EXPECT_FALSE(state.anyObjectBuilt());
  EXPECT_EQ(state.glObjects, nullptr);
  EXPECT_EQ(state.shaderSetup, nullptr);
  EXPECT_EQ(state.currentStyle.load(), nullptr);
  // destroy zeroes the label cap heights as well as freeing the objects and clearing the current
  // style.
  EXPECT_EQ(state.labelCapHeights[3], 0u);
}

// Before fill every level reads 0. After it, scale(level) is 2 to the power (level − 17): level 0
// is 2^-17, 17 is 1 and 19 is 2 × 2 = 4. Levels outside 0 to 19 stay 0.
TEST(ZoomScaleTableTest, ZeroUntilFilledThenPowersOfTwoAroundLevel17) {
  EXPECT_EQ(ZoomScaleTable::scale(17), 0.0f);
  ZoomScaleTable::fill();
  EXPECT_EQ(ZoomScaleTable::scale(0), std::ldexp(1.0f, -17));
  EXPECT_EQ(ZoomScaleTable::scale(17), 1.0f);
  EXPECT_EQ(ZoomScaleTable::scale(19), 4.0f);
  EXPECT_EQ(ZoomScaleTable::scale(-1), 0.0f);
  EXPECT_EQ(ZoomScaleTable::scale(20), 0.0f);
}

TEST(InitParametersTest, DefaultsAreTheKitRecordsStartValues) {
  const VXInitParameters parameters;
  EXPECT_EQ(parameters.router.routingConfigFile, "OSM.txt");
  EXPECT_EQ(parameters.router.routeQuality, 1);
  EXPECT_EQ(parameters.advisor.matcherParameter, 500);
  EXPECT_EQ(parameters.renderCacheCapacity, 33554432u);
  EXPECT_TRUE(parameters.showStreetSigns);
  EXPECT_EQ(parameters.proxy.port, 80);
  EXPECT_FALSE(parameters.proxy.enabled);
  EXPECT_EQ(parameters.mapLanguage, 1);
  EXPECT_EQ(parameters.fcd.device.orientation, 0);
}

}  // namespace
