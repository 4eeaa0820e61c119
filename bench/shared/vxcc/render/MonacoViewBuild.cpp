/*
 * Sets up, once per process, a map access, the day style, a renderer and a visible-tile selector
 * over a temporary copy of the Monaco data, then drives the selector's cycles on the caller's
 * thread until a view's tiles are built. The data folder is the first member, so it is copied
 * before the access opened on it. When the data or the style is missing, construction stops early,
 * no selector is made and available() answers false. buildView queries a view into a selection,
 * then repeats cycles, checking every road, shape and place tile against the renderer after each
 * one.
 */
#include "bench/shared/vxcc/render/MonacoViewBuild.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/render/camera/BuiltTileMarks.h"
#include "shared/vxcc/render/camera/ViewAreas.h"
#include "shared/vxcc/state/VXInitParameters.h"

namespace fs = std::filesystem;

MonacoDataFolder::MonacoDataFolder() {
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  // With YPK_DATA_DIR unset, the source is taken relative to the working directory.
  const fs::path source = fs::path(dataDir != nullptr ? dataDir : "") / "maps/v1/20150413";
  std::error_code error;
  // Only a version with a cache folder is copied; otherwise folder_ stays empty and available()
  // answers false.
  if (!fs::is_directory(source / "cache", error)) {
    return;
  }
  folder_ = fs::temp_directory_path() / ("ypk-monaco-view-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder_ / "v1");
  fs::copy(source, folder_ / "v1/20150413", fs::copy_options::recursive);
}

MonacoDataFolder::~MonacoDataFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(folder_, ignored);
}

MonacoViewBuild::MonacoViewBuild() {
  if (!data_.available()) {
    return;
  }
  VXInitParameters parameters;
  parameters.dataPaths[0] = data_.path().string();
  // 64u << 20 is 64 MiB, that is 67,108,864 bytes.
  access_ = std::make_unique<MapAccess>(parameters, 64u << 20, registry_);
  const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
  style_.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
  if (!style_.load()) {
    return;
  }
  // The slot is filled only after a successful load, so the renderer and selector built below are
  // bound to a loaded style.
  slot_.store(&style_);
  VXInitParameters rendererParameters;
  // All three caches get 64 MiB, so the tiles of a view of several tiles can all be kept.
  rendererParameters.roadCacheSize = rendererParameters.shapeCacheSize =
      rendererParameters.poiCacheSize = 64u << 20;
  renderer_ = MapRenderer::construct(rendererParameters, access_.get(), nullptr, &slot_,
                                     &rendererView_, nullptr, nullptr);
  // The renderer's own selector is dropped, so only the selector made below hands it tiles, and
  // its cycles run on the caller's thread.
  renderer_->destroyVisibleTiles();
  VisibleTiles::Handlers handlers;
  handlers.tiles.tileNeedsUpdate = [this](uint32_t key, const VXViewState& view, int offScreen) {
    return renderer_->tileNeedsUpdate(key, view, offScreen);
  };
  handlers.tiles.onLayersUpdate = [this](const std::vector<uint32_t>& keys,
                                         const VXViewState& view) {
    renderer_->onLayersUpdate(keys, view);
  };
  handlers.tiles.onTileUpdated = [this](const std::vector<uint32_t>& keys,
                                        const VXViewState& view, int offScreen) {
    // Counts every key passed for building; the benchmarks read this through keysHanded() and
    // reset it between passes.
    keysHanded_ += keys.size();
    return renderer_->onTileUpdated(keys, view, offScreen);
  };
  handlers.onTilesComplete = [this] { renderer_->onTilesComplete(); };
  selector_ = std::make_unique<VisibleTiles>(access_.get(), &slot_, std::move(handlers), false);
}

MonacoViewBuild::~MonacoViewBuild() {
  // The selector's handlers call into renderer_, so the selector goes first.
  selector_.reset();
  MapRenderer::destroy(renderer_);
}

bool MonacoViewBuild::allBuilt(const VXViewState& view, const ViewSelection& selection) {
  // The groups hold tile id << 3 | slot; a render key adds the component in the low 2 bits.
  const std::pair<const TileGroup*, uint32_t> groups[] = {
      {&selection.roads, BuiltTileMarks::kRoadComponent},
      {&selection.shapes, BuiltTileMarks::kShapeComponent},
      {&selection.places, BuiltTileMarks::kPoiComponent}};
  for (const auto& group : groups) {
    for (const int32_t id : group.first->ids) {
      // Tile id 5 in slot 0 is held as 40; shifted left by 2 it is 160, and the component fills
      // the freed low bits. Any nonzero answer means the tile is stale, and the check stops at the
      // first one.
      if (renderer_->tileNeedsUpdate(static_cast<uint32_t>(id) << 2 | group.second, view, 0) != 0) {
        return false;
      }
    }
  }
  return true;
}

std::size_t MonacoViewBuild::buildView(const VXViewState& view, ViewSelection& selection) {
  selector_->update(view, selection.roads, selection.shapes, selection.places);
  std::size_t cycles = 0;
  // At least one cycle always runs, so a view that is already built answers 1.
  do {
    selector_->runCycle();
    ++cycles;
  } while (!allBuilt(view, selection));
  return cycles;
}

MonacoViewBuild& monacoViewBuild() {
  // Built on the first call and kept until the process ends.
  static MonacoViewBuild instance;
  return instance;
}

VXViewState monacoView(float zoom) {
  VXViewState view;
  const vec2<double> centre = gpsToMercator(7.4246, 43.7384);
  view.centerX = centre.x;
  view.centerY = centre.y;
  view.viewportWidth = 640;
  view.viewportHeight = 960;
  view.density = 2.0f;
  view.applyZoom(zoom);
  computeViewAreas(view, false);
  return view;
}
