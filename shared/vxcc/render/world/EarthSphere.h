#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/render/world/GlobeLayerFile.h"
#include "shared/vxcc/render/world/GlobeTile.h"
#include "shared/vxcc/render/world/TextureLayer.h"

// The globe drawn at the lowest zooms: a textured sphere before a dark background inside
// a glow. The coarse layer (one tile) loads on the GL thread at the first draw; the
// detailed layer (four by two tiles) is read by a worker thread of its own, which hands
// each tile to the GL thread through its load callback and waits for its texture.
class EarthSphere {
 public:
  // Receives a read tile: its GlobeTile record and its GlobeTilePixels, both owned by the
  // worker until the GL thread made the texture.
  using LoadCallback = void (*)(void* record, void* pixels);
  // Screens of more pixels than this get the finer globe mesh.
  static constexpr uint64_t kLargeScreenPixels = 153600;
  // Layer 0 is one tile for the whole earth; layer 1 is two rows of four.
  static constexpr int kLayerCount = 2;
  static constexpr std::array<uint32_t, kLayerCount> kLayerTileCounts{1, 8};
  static constexpr int kTileWidth = 512;
  static constexpr std::array<int, kLayerCount> kTileHeights{256, 512};
  // The glow reaches this far from the centre, 1.225 times the sphere's radius.
  static constexpr float kGlowHalfSide = 8028160.0f;

  // The screen size is in device pixels. The layer files "globeL0.tex" and
  // "globeL1.tex" are opened in `dataFolder`; a missing or malformed one leaves its layer
  // unavailable. The glow image is looked for in `textureFolder` first. The colours are
  // the style's water, landmass and glacier (0xRRGGBB).
  EarthSphere(uint32_t screenWidth, uint32_t screenHeight, std::string dataFolder,
              std::string textureFolder, const std::array<uint32_t, 3>& colours = {});
  // Stops the worker.
  ~EarthSphere();
  EarthSphere(const EarthSphere&) = delete;
  EarthSphere& operator=(const EarthSphere&) = delete;

  // Keeps the callback and starts the worker thread; false when no thread could be
  // created or the worker was stopped already.
  bool startWorker(LoadCallback callback);
  // Ends the worker, also while it waits for a texture, and joins it; a second call does
  // nothing.
  void stopWorker();
  bool workerRunning() const { return worker_.isRunning(); }
  LoadCallback loadCallback() const { return loadCallback_.load(); }
  // The worker waits for the GL thread to make a texture.
  bool waitingForUpload() const { return waitingForUpload_.load(); }

  bool largeScreen() const { return largeScreen_; }
  uint32_t screenWidth() const { return screenWidth_; }
  uint32_t screenHeight() const { return screenHeight_; }
  const std::string& dataFolder() const { return dataFolder_; }
  const std::string& textureFolder() const { return textureFolder_; }
  // On a style switch (GL thread): new folders and the three globe colours.
  void setTextureFolder(const std::string& dataFolder, const std::string& textureFolder,
                        const std::array<uint32_t, 3>& colours);
  // The three style colours, then the first again: a texel of index 3 is water.
  std::array<uint32_t, 4> globeColours() const;
  // The four globe colours as 5-6-5 texels.
  std::array<uint16_t, 4> palette() const;
  // Layer 0 or 1.
  const GlobeLayerFile& layerFile(int layer) const { return layerFiles_.at(layer); }

  // A layer's tiles and mesh for the current screen size, nothing loaded.
  std::unique_ptr<TextureLayer> makeLayer(int layer) const;
  // Reads and expands one tile (row and column from 1); null when its layer file lacks it
  // or it does not inflate to exactly its size.
  std::unique_ptr<GlobeTilePixels> loadTile(int row, int column, int layer) const;

  // GL thread. The base layer and the glow, loaded once; a later call reloads the glow.
  void loadBackgroundTextures(uint32_t width, uint32_t height);
  // Repaints every loaded tile with the current colours.
  void applyStyleColours(bool deleteOld);
  // The GL half of a hand-over: a texture for the record from the pixels, then the worker
  // is released (with `signal`).
  void updateTextures(GlobeTilePixels* pixels, GlobeTile* record, bool signal);
  // Draws the globe for a view centre in Mercator units, a scale in pixels per unit and a
  // heading in degrees, under an orthographic projection in viewport pixels.
  void draw(const std::array<float, 4>& viewport, double centerX, double centerY, float scale,
            float heading, uint32_t width, uint32_t height);
  void releaseAll();
  void releaseDetailLayer();
  bool loaded() const;
  bool hasDetailLayer() const;
  int glowTexture() const;

  // A point of the sphere: longitude and latitude in degrees.
  static std::array<float, 3> lonLatToSpherePoint(double longitude, double latitude);
  const std::array<float, 16>& modelViewMatrix() const { return modelViewMatrix_; }
  const std::array<float, 16>& projectionMatrix() const { return projectionMatrix_; }

 private:
  void loadDetailLayer();
  bool waitForTexture(GlobeTile& record);
  bool loadGlowTexture();
  void deleteGlowTexture();
  void deleteDroppedTextures();

  uint32_t screenWidth_;
  uint32_t screenHeight_;
  bool largeScreen_;
  std::string dataFolder_;
  std::string textureFolder_;
  mutable std::mutex colourMutex_;
  std::array<uint32_t, 3> colours_{};  // under colourMutex_
  std::array<GlobeLayerFile, kLayerCount> layerFiles_;

  mutable std::mutex lock_;
  std::unique_ptr<TextureLayer> baseLayer_;    // under lock_
  std::unique_ptr<TextureLayer> detailLayer_;  // under lock_
  bool loaded_ = false;                        // under lock_
  uint32_t glowTexture_ = 0;                   // under lock_
  // Textures of a detail load dropped by a release, deleted by the GL thread.
  std::vector<uint32_t> droppedTextures_;  // under lock_
  std::atomic<bool> detailCancelled_{false};

  std::array<float, 16> modelViewMatrix_{};
  std::array<float, 16> projectionMatrix_{};

  std::atomic<LoadCallback> loadCallback_{nullptr};
  std::atomic<bool> waitingForUpload_{false};
  std::mutex uploadLock_;
  std::condition_variable uploadCond_;
  bool uploadStop_ = false;  // under uploadLock_
  PeriodicThread worker_;
};
