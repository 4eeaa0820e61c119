#include "shared/vxcc/render/MapRenderer.h"

#include <gtest/gtest.h>

#include "shared/vxcc/base/LabelLanguages.h"
#include "shared/vxcc/base/VXRedrawFlags.h"
#include "shared/vxcc/interface/state/VXInitParameters.h"
#include "shared/vxcc/style/ShaderSetup.h"

namespace {

void recordHandover(void*, void*) {}

TEST(MapRendererTest, ThreadsStartAndStopWithTheRenderer) {
  VXInitParameters parameters;
  MapRenderer* renderer =
      MapRenderer::construct(parameters, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(renderer->frameTimerRunning());
  EXPECT_TRUE(renderer->hasVisibleTiles());
  renderer->startBackgroundLayerThreads(&recordHandover, nullptr);
  EXPECT_TRUE(renderer->backgroundThreadsRunning());
  EXPECT_EQ(renderer->worldTextureCallback(), &recordHandover);
  renderer->resizeBackgroundLayers();
  VXRedrawFlags::instance().needsRedraw.store(false);
  int key = 0;
  int image = 0;
  renderer->requestWorldTexturesLoad(&key, &image);
  EXPECT_EQ(renderer->worldTextureHandover().first, &key);
  EXPECT_EQ(renderer->worldTextureHandover().second, &image);
  EXPECT_EQ(renderer->earthTextureHandover().first, nullptr);
  EXPECT_TRUE(VXRedrawFlags::instance().needsRedraw.load());
  EXPECT_EQ(renderer->initGLResources(nullptr, ShaderSetup{"/shaders"}, 0, 1, 1), 0);

  renderer->destroyVisibleTiles();
  EXPECT_FALSE(renderer->hasVisibleTiles());
  renderer->createVisibleTiles();
  EXPECT_TRUE(renderer->hasVisibleTiles());

  renderer->stopThreads();
  renderer->stopThreads();
  EXPECT_FALSE(renderer->frameTimerRunning());
  EXPECT_FALSE(renderer->backgroundThreadsRunning());
  EXPECT_FALSE(renderer->hasVisibleTiles());
  MapRenderer::destroy(renderer);
}

TEST(MapRendererTest, LanguageSettersAnswerWhetherSomethingChanged) {
  resetLabelLanguageSettings();
  VXInitParameters parameters;
  MapRenderer* renderer =
      MapRenderer::construct(parameters, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(renderer->setMapLanguage(5));
  EXPECT_FALSE(renderer->setMapLanguage(5));
  // The start options are (3, 1, 0, 0), so setting them changes nothing.
  EXPECT_FALSE(renderer->setInternationalization(3, 1, 0, 0));
  EXPECT_TRUE(renderer->setInternationalization(2, 1, 1, 0));
  EXPECT_FALSE(renderer->setInternationalization(2, 1, 1, 0));
  MapRenderer::destroy(renderer);
  resetLabelLanguageSettings();
}

}  // namespace
