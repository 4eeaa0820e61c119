#include "shared/vxcc/render/MapRenderer.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "shared/vxcc/base/text/LabelLanguages.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

void recordWorldHandover(void*, void*) {}
void recordEarthHandover(void*, void*) {}

int threadCount() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] != '.') {
        ++count;
      }
    }
    closedir(tasks);
  }
  return count;
}

// A joined thread may linger in the task list for a moment after its join returns.
int threadCountSettlingAt(int expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int count = threadCount();
  while (count != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    count = threadCount();
  }
  return count;
}

// The count before a renderer exists. A sanitizer runtime starts a helper thread of its
// own with the first thread of the process, so one thread is made first.
int threadCountBeforeRenderer() {
  std::thread([] {}).join();
  return threadCount();
}

VXInitParameters withBackgroundLayers(float screenScale) {
  VXInitParameters parameters;
  parameters.useWorldTextures = true;
  parameters.useGlobe = true;
  parameters.viewWidth = 320;
  parameters.viewHeight = 480;
  parameters.screenScale = screenScale;
  parameters.worldTexturesSize = 6;
  parameters.commonResourcesPath = "/resources";
  parameters.styleFolderPath = "/style/";
  return parameters;
}

MapRenderer* constructRenderer(const VXInitParameters& parameters) {
  return MapRenderer::construct(parameters, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(MapRendererTest, EveryThreadStartsAndJoinsWithTheRenderer) {
  const int before = threadCountBeforeRenderer();
  MapRenderer* renderer = constructRenderer(withBackgroundLayers(1.0f));
  EXPECT_TRUE(renderer->frameTimerRunning());
  EXPECT_TRUE(renderer->hasVisibleTiles());
  ASSERT_NE(renderer->worldTextures(), nullptr);
  ASSERT_NE(renderer->earthSphere(), nullptr);
  // The layers' threads wait for start-up to hand them their callbacks.
  EXPECT_FALSE(renderer->backgroundThreadsRunning());
  EXPECT_EQ(renderer->worldTextureCallback(), nullptr);
  const int constructed = threadCount();
  EXPECT_GT(constructed, before);

  renderer->startBackgroundLayerThreads(&recordWorldHandover, &recordEarthHandover);
  EXPECT_TRUE(renderer->worldTextures()->loaderRunning());
  EXPECT_TRUE(renderer->earthSphere()->workerRunning());
  EXPECT_EQ(renderer->worldTextureCallback(), &recordWorldHandover);
  EXPECT_EQ(renderer->earthTextureCallback(), &recordEarthHandover);
  EXPECT_EQ(threadCountSettlingAt(constructed + 2), constructed + 2);
  // Starting again makes no second pair of threads.
  renderer->startBackgroundLayerThreads(&recordWorldHandover, &recordEarthHandover);
  EXPECT_EQ(threadCount(), constructed + 2);

  renderer->stopThreads();
  renderer->stopThreads();
  EXPECT_FALSE(renderer->frameTimerRunning());
  EXPECT_FALSE(renderer->backgroundThreadsRunning());
  // The selector's worker is joined; the selector itself goes with the renderer.
  EXPECT_TRUE(renderer->hasVisibleTiles());
  EXPECT_EQ(threadCountSettlingAt(before), before);
  // A stopped layer does not start again.
  renderer->startBackgroundLayerThreads(&recordWorldHandover, &recordEarthHandover);
  EXPECT_FALSE(renderer->backgroundThreadsRunning());
  MapRenderer::destroy(renderer);
  EXPECT_EQ(threadCountSettlingAt(before), before);
}

TEST(MapRendererTest, DestroyJoinsThreadsThatStillRun) {
  const int before = threadCountBeforeRenderer();
  MapRenderer* renderer = constructRenderer(withBackgroundLayers(1.0f));
  renderer->startBackgroundLayerThreads(&recordWorldHandover, &recordEarthHandover);
  MapRenderer::destroy(renderer);
  EXPECT_EQ(threadCountSettlingAt(before), before);
}

TEST(MapRendererTest, BackgroundLayersExistOnlyWhenAskedFor) {
  VXInitParameters parameters;
  MapRenderer* renderer = constructRenderer(parameters);
  EXPECT_EQ(renderer->worldTextures(), nullptr);
  EXPECT_EQ(renderer->earthSphere(), nullptr);
  renderer->startBackgroundLayerThreads(&recordWorldHandover, &recordEarthHandover);
  EXPECT_FALSE(renderer->backgroundThreadsRunning());
  EXPECT_EQ(renderer->worldTextureCallback(), nullptr);
  EXPECT_EQ(renderer->earthTextureCallback(), nullptr);
  EXPECT_TRUE(renderer->frameTimerRunning());
  MapRenderer::destroy(renderer);
}

TEST(MapRendererTest, BackgroundLayersTakeTheirSizesFromTheScreen) {
  const struct {
    float screenScale;
    std::size_t budget;
    WorldTextureMode mode;
    uint32_t globeWidth;
    bool largeScreen;
  } cases[] = {
      {1.0f, 12u << 20, WorldTextureMode::LowRes, 320, false},
      {2.0f, 16u << 20, WorldTextureMode::HighRes, 640, true},
  };
  for (const auto& c : cases) {
    MapRenderer* renderer = constructRenderer(withBackgroundLayers(c.screenScale));
    const WorldTextures& world = *renderer->worldTextures();
    EXPECT_EQ(world.cacheBudgetBytes(), c.budget) << c.screenScale;
    EXPECT_EQ(world.mode(), c.mode);
    EXPECT_TRUE(world.modeChanged());
    EXPECT_EQ(world.maxLevel(), 6);
    EXPECT_EQ(world.folders().resourceFolder, "/resources/");
    EXPECT_EQ(world.folders().backgroundImageFolder, "/style/");
    const EarthSphere& globe = *renderer->earthSphere();
    EXPECT_EQ(globe.screenWidth(), c.globeWidth);
    EXPECT_EQ(globe.largeScreen(), c.largeScreen);
    EXPECT_EQ(globe.dataFolder(), "/resources/");
    EXPECT_EQ(globe.textureFolder(), "/style/");
    MapRenderer::destroy(renderer);
  }
}

TEST(MapRendererTest, WorldTextureBudgetsAreLoweredForAStyleWithAnEarlyGlobe) {
  for (const bool earlyGlobe : {false, true}) {
    StyleCollection style;
    // A globe texture flag takes the level before it: level 1 makes zoom 2, level 4 zoom 5.
    style.loadFromText(earlyGlobe
                           ? R"({"zoom": [{"level": 1}, {"globetexture": true, "level": 2}]})"
                           : R"({"zoom": [{"level": 4}, {"globetexture": true, "level": 5}]})");
    StyleCollectionSlot slot;
    slot.store(&style);
    for (const float screenScale : {1.0f, 2.0f}) {
      MapRenderer* renderer = MapRenderer::construct(withBackgroundLayers(screenScale), nullptr,
                                                     nullptr, &slot, nullptr, nullptr, nullptr);
      const std::size_t expected = screenScale == 1.0f ? (earlyGlobe ? 8704u << 10 : 12u << 20)
                                                       : (earlyGlobe ? 12800u << 10 : 16u << 20);
      EXPECT_EQ(renderer->worldTextures()->cacheBudgetBytes(), expected)
          << earlyGlobe << " " << screenScale;
      MapRenderer::destroy(renderer);
    }
  }
}

TEST(MapRendererTest, TextureHandOverIsKeptForTheNextFrame) {
  MapRenderer* renderer = constructRenderer(withBackgroundLayers(1.0f));
  // The frame timer takes requests while no frame is drawn: held quiet, it keeps them.
  renderer->frameTimer().setFrameInProgress(true);
  VXRedrawFlags::instance().needsRedraw.store(false);
  int key = 0;
  int image = 0;
  renderer->requestWorldTexturesLoad(&key, &image);
  EXPECT_EQ(renderer->worldTextureHandover().first, &key);
  EXPECT_EQ(renderer->worldTextureHandover().second, &image);
  EXPECT_EQ(renderer->earthTextureHandover().first, nullptr);
  EXPECT_TRUE(VXRedrawFlags::instance().needsRedraw.load());
  VXRedrawFlags::instance().needsRedraw.store(false);
  renderer->resizeBackgroundLayers();
  EXPECT_TRUE(VXRedrawFlags::instance().needsRedraw.load());
  // No GL context on this thread and no such folder: the shader files are missing.
  ShaderSetup shaders{"/shaders/"};
  EXPECT_EQ(renderer->initGLResources(nullptr, shaders, 0, 1, 1), 3);
  EXPECT_EQ(shaders.missingShaderFiles, 1);

  renderer->destroyVisibleTiles();
  EXPECT_FALSE(renderer->hasVisibleTiles());
  renderer->createVisibleTiles();
  EXPECT_TRUE(renderer->hasVisibleTiles());
  MapRenderer::destroy(renderer);
}

TEST(MapRendererTest, LanguageSettersAnswerWhetherSomethingChanged) {
  resetLabelLanguageSettings();
  VXInitParameters parameters;
  MapRenderer* renderer = constructRenderer(parameters);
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

namespace {

// A road render tile key: tile id, version slot 0, component 1.
uint32_t roadKey(uint32_t tileId) {
  return tileId << 5 | BuiltTileMarks::kRoadComponent;
}

std::shared_ptr<RoadRenderTile> builtRoadTile() {
  auto tile = std::make_shared<RoadRenderTile>();
  tile->styleZoom = 15;
  return tile;
}

TEST(MapRendererTilesTest, StoppingComesFirstAndTheSelectorIsKeptUntilDestroyed) {
  MapRenderer* renderer = constructRenderer(VXInitParameters{});
  EXPECT_TRUE(renderer->animations().isRunning());
  renderer->createVisibleTiles();
  EXPECT_TRUE(renderer->hasVisibleTiles());
  EXPECT_FALSE(renderer->stopping());
  renderer->stopThreads();
  EXPECT_TRUE(renderer->stopping());
  EXPECT_FALSE(renderer->animations().isRunning());
  EXPECT_TRUE(renderer->hasVisibleTiles());
  renderer->destroyVisibleTiles();
  renderer->destroyVisibleTiles();
  EXPECT_FALSE(renderer->hasVisibleTiles());
  MapRenderer::destroy(renderer);
}

TEST(MapRendererTilesTest, ClearingCachesByBitsZeroesTheMarks) {
  VXInitParameters parameters;
  parameters.roadCacheSize = parameters.shapeCacheSize = parameters.poiCacheSize = 1 << 20;
  MapRenderer* renderer = constructRenderer(parameters);
  const auto fill = [renderer] {
    renderer->roadTiles().put(1, builtRoadTile());
    renderer->shapeTiles().put(1, std::make_shared<ShapeRenderTile>());
    renderer->poiTiles().put(1, std::make_shared<POIRenderTile>());
    renderer->onScreenMarks().set(roadKey(1));
  };
  fill();
  renderer->clearRenderTileCaches(3);
  EXPECT_EQ(renderer->renderTileCount(0), 0u);
  EXPECT_EQ(renderer->renderTileCount(1), 1u);
  EXPECT_EQ(renderer->renderTileCount(2), 1u);
  EXPECT_FALSE(renderer->onScreenMarks().isSet(roadKey(1)));
  fill();
  renderer->clearRenderTileCaches(8);
  for (int cache = 0; cache < 3; ++cache) {
    EXPECT_EQ(renderer->renderTileCount(cache), 0u);
  }
  MapRenderer::destroy(renderer);
}

TEST(MapRendererTilesTest, MarksAreConfirmedByTheCache) {
  VXInitParameters parameters;
  parameters.roadCacheSize = 1;  // holds one tile at a time
  MapRenderer* renderer = constructRenderer(parameters);
  VXViewState view;
  view.zoom = 15.5f;
  // Two tiles of the view are built and marked; the second put evicts the first.
  for (uint32_t id : {10u, 11u}) {
    EXPECT_EQ(renderer->tileNeedsUpdate(roadKey(id), view, 0), 1);
    renderer->roadTiles().put(roadKey(id) >> 2, builtRoadTile());
    renderer->onScreenMarks().set(roadKey(id));
  }
  EXPECT_EQ(renderer->tileNeedsUpdate(roadKey(11), view, 0), 0);
  EXPECT_EQ(renderer->tileNeedsUpdate(roadKey(10), view, 0), 1);

  // Ids equal in their low 18 bits share a mark; each still needs its own tile.
  const uint32_t sharing = 11u + (1u << 18);
  EXPECT_TRUE(renderer->onScreenMarks().isSet(roadKey(sharing)));
  EXPECT_EQ(renderer->tileNeedsUpdate(roadKey(sharing), view, 0), 1);

  // Off-screen passes answer from their own marks.
  EXPECT_EQ(renderer->tileNeedsUpdate(roadKey(11), view, 1), 1);
  MapRenderer::destroy(renderer);
}

TEST(MapRendererTilesTest, TileUpdatesAnswerWhetherAnythingIsLeftToShow) {
  MapRenderer* renderer = constructRenderer(VXInitParameters{});
  VXViewState view;
  view.zoom = 15.5f;
  // An empty list: nothing to show; off screen the tiles are ready.
  EXPECT_EQ(renderer->onTileUpdated({}, view, 0), 1);
  EXPECT_FALSE(renderer->offscreenTilesReady());
  EXPECT_EQ(renderer->onTileUpdated({}, view, 1), 1);
  EXPECT_TRUE(renderer->offscreenTilesReady());
  renderer->clearOffscreenTilesReady();

  // Without map data every tile is missing: the pass asks for a frame and marks nothing.
  VXRedrawFlags::instance().needsRedraw.store(false);
  const std::vector<uint32_t> keys{roadKey(10), roadKey(10) + 1, roadKey(10) - 1};
  EXPECT_EQ(renderer->onTileUpdated(keys, view, 0), 0);
  EXPECT_TRUE(VXRedrawFlags::instance().needsRedraw.load());
  for (const uint32_t key : keys) {
    EXPECT_FALSE(renderer->onScreenMarks().isSet(key));
  }
  EXPECT_EQ(renderer->renderTileCount(0) + renderer->renderTileCount(1) +
                renderer->renderTileCount(2),
            0u);
  EXPECT_EQ(renderer->onTileUpdated(keys, view, 1), 0);
  EXPECT_FALSE(renderer->offscreenTilesReady());

  // A current tile with keep-redrawing off leaves nothing to show.
  renderer->setKeepRedrawing(false);
  renderer->roadTiles().put(roadKey(12) >> 2, builtRoadTile());
  VXViewState atFifteen;
  atFifteen.zoom = 15.0f;
  atFifteen.density = 0.0f;
  EXPECT_EQ(renderer->onTileUpdated({roadKey(12)}, atFifteen, 0), 1);
  EXPECT_TRUE(renderer->onScreenMarks().isSet(roadKey(12)));
  // The frame shows another zoom: the tile is current but not marked.
  renderer->onScreenMarks().clear();
  renderer->setWorkingZoom(14.2f);
  EXPECT_EQ(renderer->onTileUpdated({roadKey(12)}, atFifteen, 0), 1);
  EXPECT_FALSE(renderer->onScreenMarks().isSet(roadKey(12)));
  // A shape key during a large animated zoom is skipped.
  renderer->setLargeZoomAnimation(true);
  EXPECT_EQ(renderer->onTileUpdated({roadKey(13) + 1}, atFifteen, 0), 1);
  MapRenderer::destroy(renderer);
}

}  // namespace
