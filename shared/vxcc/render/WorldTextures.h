#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "shared/vxcc/base/PeriodicThread.h"

class TxgPackageInfoWrapper;

// Screen-dependent detail of the world textures: high resolution on screens of more
// than 153,600 device pixels.
enum class WorldTextureMode : int { LowRes = 0, HighRes = 1 };

// Where the world textures come from.
struct WorldTextureFolders {
  // The texture atlases.
  std::string resourceFolder;
  // Single tiles and texture packages of the current data folder, then of the read-only root.
  std::string versionTexturesFolder;
  std::string rootTexturesFolder;
  // The style's whole-world background images.
  std::string backgroundImageFolder;
};

// The renderer's background of the whole world. Tiles are read and decoded on a loader
// thread of its own, which hands each decoded tile to the GL thread through its load
// callback.
class WorldTextures {
 public:
  // Receives a decoded tile: its key and its image.
  using LoadCallback = void (*)(void* key, void* image);
  // Below this zoom only the background image is drawn.
  static constexpr float kTileMinZoom = 2.5f;

  // Starts in LowRes with the mode marked changed, so the first view size applies it.
  // Creates the process-wide texture package registry when it does not exist yet and
  // loads the texture packages of the version textures folder into it.
  WorldTextures(WorldTextureFolders folders, int32_t maxLevel, std::size_t cacheBudgetBytes);
  // Stops the loader.
  ~WorldTextures();
  WorldTextures(const WorldTextures&) = delete;
  WorldTextures& operator=(const WorldTextures&) = delete;

  // Keeps the callback and starts the loader thread; false when no thread could be
  // created or the loader was stopped already.
  bool startLoader(LoadCallback callback);
  // Ends the loader thread and waits for it; a second call does nothing.
  void stopLoader();
  bool loaderRunning() const { return loader_.isRunning(); }
  LoadCallback loadCallback() const { return loadCallback_.load(); }

  // A new mode marks itself changed until the next frame applies it.
  void setMode(WorldTextureMode mode);
  WorldTextureMode mode() const { return mode_; }
  bool modeChanged() const { return modeChanged_; }

  int32_t maxLevel() const { return maxLevel_; }
  std::size_t cacheBudgetBytes() const { return cacheBudgetBytes_; }
  const WorldTextureFolders& folders() const { return folders_; }
  // On a style switch: the background image folder and the world colours (water,
  // landmass, forest, glacier), each kept to its low 24 bits.
  void setTextureFolder(const std::string& folder, const std::array<uint32_t, 4>& colours);
  std::string backgroundImageFolder() const;
  std::array<uint32_t, 4> worldColours() const;
  const std::shared_ptr<TxgPackageInfoWrapper>& packageRegistry() const { return packageRegistry_; }

 private:
  std::shared_ptr<TxgPackageInfoWrapper> packageRegistry_;
  WorldTextureFolders folders_;
  mutable std::mutex styleMutex_;
  std::string backgroundImageFolder_;   // under styleMutex_
  std::array<uint32_t, 4> worldColours_{};  // under styleMutex_
  int32_t maxLevel_;
  std::size_t cacheBudgetBytes_;
  WorldTextureMode mode_ = WorldTextureMode::LowRes;
  bool modeChanged_ = true;
  std::atomic<LoadCallback> loadCallback_{nullptr};
  PeriodicThread loader_;
};

// The world textures' memory budget: `memorySteps` > 0 asks for (steps + 1) × 512 KiB;
// 0 chooses from the screen's device pixels: 16 MiB above 153,600, else 12 MiB, each
// lowered by 3.5 MiB when the style's globe texture zoom is below 3 (the globe then needs
// its own textures at the lowest zooms). A negative zoom stands for no style.
std::size_t chooseWorldTextureBudget(uint32_t memorySteps, double devicePixels,
                                     int globeTextureZoom = -1);

// HighRes above 153,600 device pixels.
WorldTextureMode chooseWorldTextureMode(double devicePixels);
