#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "shared/vxcc/base/PeriodicThread.h"
#include "shared/vxcc/render/GlobeLayerFile.h"
#include "shared/vxcc/render/GlobeTile.h"

// The globe drawn at the lowest zooms. Its detailed texture level is read on a worker
// thread of its own, which hands each tile to the GL thread through its load callback.
class EarthSphere {
 public:
  enum PaletteFormat : int {
    kRgb565 = 0,
    kRgba5551 = 1,
  };
  // Receives a read tile: its globe tile record and its pixels.
  using LoadCallback = void (*)(void* record, void* pixels);
  // Screens of more pixels than this get the finer globe mesh.
  static constexpr uint64_t kLargeScreenPixels = 153600;
  // Layer 0 is one tile for the whole earth; layer 1 is two rows of four.
  static constexpr int kLayerCount = 2;
  static constexpr std::array<uint32_t, kLayerCount> kLayerTileCounts{1, 8};

  // The screen size is in device pixels. The layer files "globeL0.tex" and
  // "globeL1.tex" are opened in `dataFolder`; a missing or malformed one leaves its layer
  // unavailable. The glow image is looked for in `textureFolder` first.
  EarthSphere(uint32_t screenWidth, uint32_t screenHeight, std::string dataFolder,
              std::string textureFolder);
  // Stops the worker.
  ~EarthSphere();
  EarthSphere(const EarthSphere&) = delete;
  EarthSphere& operator=(const EarthSphere&) = delete;

  // Keeps the callback and starts the worker thread; false when no thread could be
  // created or the worker was stopped already.
  bool startWorker(LoadCallback callback);
  // Ends the worker thread and waits for it; a second call does nothing.
  void stopWorker();
  bool workerRunning() const { return worker_.isRunning(); }
  LoadCallback loadCallback() const { return loadCallback_.load(); }

  bool largeScreen() const { return largeScreen_; }
  uint32_t screenWidth() const { return screenWidth_; }
  uint32_t screenHeight() const { return screenHeight_; }
  const std::string& dataFolder() const { return dataFolder_; }
  const std::string& textureFolder() const { return textureFolder_; }
  // On a style switch (GL thread): new folders and the three globe colours.
  void setTextureFolder(const std::string& dataFolder, const std::string& textureFolder,
                        const std::array<uint32_t, 3>& colours);
  const std::array<uint32_t, 3>& colours() const { return colours_; }
  // Layer 0 or 1.
  const GlobeLayerFile& layerFile(int layer) const { return layerFiles_.at(layer); }

  // Expands a loaded tile's index data through a palette of four 16-bit colours and
  // uploads it as a new mipmapped texture; with `replace` the tile's old texture is
  // deleted first. Runs on the GL thread. Nothing happens without a palette, for an
  // empty or unloaded tile, or when the index data is shorter than the tile needs.
  static void buildPaletteTexture(GlobeTile& tile, bool replace, const uint16_t* palette,
                                  int format);

 private:
  uint32_t screenWidth_;
  uint32_t screenHeight_;
  bool largeScreen_;
  std::string dataFolder_;
  std::string textureFolder_;
  std::array<uint32_t, 3> colours_{};
  std::array<GlobeLayerFile, kLayerCount> layerFiles_;
  std::atomic<LoadCallback> loadCallback_{nullptr};
  PeriodicThread worker_;
};
