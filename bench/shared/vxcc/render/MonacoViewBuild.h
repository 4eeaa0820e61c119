#pragma once

// A renderer over a private copy of the compiled Monaco version (YPK_DATA_DIR) with the kit's
// day style, and a selector bound to it as the renderer binds its own, whose cycles run on
// the caller's thread. Shared by the benchmarks that build or draw a Monaco view.

#include <cstddef>
#include <filesystem>
#include <memory>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/camera/VisibleTiles.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"

inline constexpr const char* kMonacoMissing =
    "compiled Monaco data missing (build monaco_maps and set YPK_DATA_DIR, or run scripts/bench)";

// The version copied into a temporary data folder: map access writes its version file there.
class MonacoDataFolder {
 public:
  MonacoDataFolder();
  ~MonacoDataFolder();
  MonacoDataFolder(const MonacoDataFolder&) = delete;
  MonacoDataFolder& operator=(const MonacoDataFolder&) = delete;

  bool available() const { return !folder_.empty(); }
  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// The tiles a view selects.
struct ViewSelection {
  TileGroup roads{kTileKindRoads};
  TileGroup shapes{kTileKindShapes};
  TileGroup places{kTileKindPlaces};

  std::size_t size() const { return roads.size() + shapes.size() + places.size(); }
};

class MonacoViewBuild {
 public:
  MonacoViewBuild();
  ~MonacoViewBuild();
  MonacoViewBuild(const MonacoViewBuild&) = delete;
  MonacoViewBuild& operator=(const MonacoViewBuild&) = delete;

  bool available() const { return selector_ != nullptr; }
  MapRenderer& renderer() { return *renderer_; }
  VisibleTiles& selector() { return *selector_; }
  const StyleCollection& style() const { return style_; }
  // Keys handed to the renderer to build since the last reset.
  std::size_t keysHanded() const { return keysHanded_; }
  void resetKeysHanded() { keysHanded_ = 0; }

  // Whether every tile of the selection is built for the view.
  bool allBuilt(const VXViewState& view, const ViewSelection& selection);
  // The frame's query, then cycles until every tile is built; answers the cycles run.
  std::size_t buildView(const VXViewState& view, ViewSelection& selection);

 private:
  MonacoDataFolder data_;
  MapVersionRegistry registry_;
  std::unique_ptr<MapAccess> access_;
  StyleCollection style_;
  StyleCollectionSlot slot_{nullptr};
  VXViewState rendererView_;
  MapRenderer* renderer_ = nullptr;
  std::unique_ptr<VisibleTiles> selector_;
  std::size_t keysHanded_ = 0;
};

// One per process: the renderer's threads and caches are shared by every benchmark.
MonacoViewBuild& monacoViewBuild();

// Monte Carlo, north up, at 640 x 960 and screen scale 2, its visible areas filled.
VXViewState monacoView(float zoom);
