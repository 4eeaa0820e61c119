#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/render/world/GlobeLayerFile.h"
#include "shared/vxcc/render/world/WorldTextureCache.h"
#include "shared/vxcc/render/world/WorldTextureKey.h"
#include "shared/vxcc/render/world/WorldTextureTile.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"

class TileDownloader;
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

// A Mercator box of a view, as the world textures select and draw by it.
struct WorldTextureBox {
  float minX = 0.0f;
  float minY = 0.0f;
  float maxX = 0.0f;
  float maxY = 0.0f;
};

// The renderer's background of the whole world: a background image of the style under
// tiles of a texture pyramid. Tiles are read and decoded on a loader thread of its own,
// which hands each decoded tile to the GL thread through its load callback and waits
// until a frame uploaded it; the cache, the sets of a view and every GL call belong to
// the GL thread.
class WorldTextures {
 public:
  // Receives a decoded tile: its key (WorldTextureKey*) and its image (WorldTextureImage*),
  // both owned by the loader until the upload released it.
  using LoadCallback = void (*)(void* key, void* image);
  // Below this zoom only the background image is drawn.
  static constexpr float kTileMinZoom = 2.5f;
  // The stored bytes of one tile are refused past this: a payload deflates to far less.
  static constexpr std::size_t kMaxStoredTileBytes = 256 * 1024;

  // Starts in LowRes with the mode marked changed, so the first view size applies it.
  // Opens the atlases of layers -1 up to maxLevel - 1 in the resource folder (up to the
  // first one missing), creates the process-wide texture package registry when it does
  // not exist yet and loads the packages of the version textures folder into it. The
  // style slot gives the background image names; without a downloader nothing is fetched.
  WorldTextures(WorldTextureFolders folders, int32_t maxLevel, std::size_t cacheBudgetBytes,
                const std::array<uint32_t, 4>& colours = {},
                StyleCollectionSlot* style = nullptr, TileDownloader* downloader = nullptr);
  // Stops the loader; the textures go with the cache.
  ~WorldTextures();
  WorldTextures(const WorldTextures&) = delete;
  WorldTextures& operator=(const WorldTextures&) = delete;

  // Keeps the callback and starts the loader thread; false when no thread could be
  // created or the loader was stopped already.
  bool startLoader(LoadCallback callback);
  // Ends the loader thread, also while it waits for an upload, and joins it; a second
  // call does nothing.
  void stopLoader();
  bool loaderRunning() const { return loader_.isRunning(); }
  LoadCallback loadCallback() const { return loadCallback_.load(); }
  // A decoded tile waits for the GL thread.
  bool loaderBusy() const { return loaderBusy_.load(); }
  bool hasRequests();

  // A new mode marks itself changed until the next frame applies it.
  void setMode(WorldTextureMode mode);
  WorldTextureMode mode() const { return mode_; }
  bool modeChanged() const { return modeChanged_; }

  int32_t maxLevel() const { return maxLevel_; }
  std::size_t cacheBudgetBytes() const { return cacheBudgetBytes_; }
  const WorldTextureFolders& folders() const { return folders_; }
  std::size_t atlasCount() const { return atlases_.size(); }
  // On a style switch: the background image folder and the world colours (water,
  // landmass, forest, glacier), each kept to its low 24 bits.
  void setTextureFolder(const std::string& folder, const std::array<uint32_t, 4>& colours);
  std::string backgroundImageFolder() const;
  std::array<uint32_t, 4> worldColours() const;
  const std::shared_ptr<TxgPackageInfoWrapper>& packageRegistry() const { return packageRegistry_; }

  // The level (0..maxLevel; it shows layer level - 1) of a zoom: the largest whose
  // threshold the zoom reached.
  static int32_t levelForZoom(WorldTextureMode mode, int32_t maxLevel, float zoom);

  // Whether a tile can be read without a download.
  bool openLocalTile(const WorldTextureKey& key);
  // Reads and decodes a tile with the current colours; null when no local source has it
  // or its bytes are not one whole payload.
  std::unique_ptr<WorldTextureImage> loadTileFile(const WorldTextureKey& key);
  // Selects the tiles of a view: cached ones into the visible set, local ones into the
  // request set, missing ones are downloaded while a local ancestor stands in. True when
  // something was requested.
  bool requestTile(const WorldTextureBox& box, float zoom);
  // The loader's next request, taken out of the set.
  std::optional<WorldTextureKey> popRequest();
  std::set<WorldTextureKey> requestSet();
  const std::set<WorldTextureKey>& visibleSet() const { return visibleSet_; }
  WorldTextureCache& cache() { return cache_; }
  float currentZoom() const { return currentZoom_; }

  // GL thread. The size makes the textures ready; the background image is loaded again.
  void setViewSize(uint32_t width, uint32_t height, float minimumDrawZoom);
  bool viewSizeKnown() const { return viewSizeKnown_; }
  // Repaints every cached texture with the current colours from its kept payload.
  void applyStyle(bool deleteOld);
  // The upload of a handed-over tile (null when none arrived); false when the image was
  // dropped for colours that are no longer current. Releases the waiting loader.
  bool uploadLoaded(const WorldTextureKey* key, WorldTextureImage* image,
                    const std::array<uint32_t, 4>& colours);
  // The request step of a frame: selects the view's tiles and wakes the loader, or with
  // `synchronous` loads them on this thread.
  bool draw(const WorldTextureBox& box, float zoom, bool synchronous);
  // The drawing step of a frame, in Mercator units under the caller's model-view.
  bool drawPass(const WorldTextureBox& box);
  void clearTextures(bool deleteTextures);
  uint32_t bigBackupTexture() const { return bigBackupTexture_; }

  // GL thread: a 512 x 512 texture of a decoded image, replacing the texture's old name.
  static bool loadTextureToGL(WorldTexture& texture, const WorldTextureImage& image);
  // Frees the GL name (when a context is current) and the payload.
  static void deleteTexture(WorldTexture& texture);
  // A textured (or, for texture 0, the dark untextured) quad over a Mercator rectangle.
  static void drawQuad(uint32_t texture, const std::array<float, 4>& rectangle, bool blend);

 private:
  void openAtlases();
  bool hasAtlas(int32_t layer) const;
  bool readLocalTile(const WorldTextureKey& key, std::vector<uint8_t>& bytes);
  void addRequest(const WorldTextureKey& key);
  void clearRequests();
  void downloadMissing(const WorldTextureKey& key);
  void loadBatch();
  void handOver(const WorldTextureKey& key, std::unique_ptr<WorldTextureImage> image);
  void selectMode(bool deleteBackgroundImage, bool deleteTextures);
  void loadBackgroundTextures(bool load);
  void drawTiles(const WorldTextureBox& box);
  bool loadSynchronously();

  std::shared_ptr<TxgPackageInfoWrapper> packageRegistry_;
  WorldTextureFolders folders_;
  StyleCollectionSlot* style_;
  TileDownloader* downloader_;
  mutable std::mutex styleMutex_;
  std::string backgroundImageFolder_;       // under styleMutex_
  std::array<uint32_t, 4> worldColours_{};  // under styleMutex_
  int32_t maxLevel_;
  std::size_t cacheBudgetBytes_;
  // Atlas k holds layer k - 1; read with pread, so the loader and the GL thread may share.
  std::vector<GlobeLayerFile> atlases_;
  WorldTextureMode mode_ = WorldTextureMode::LowRes;
  bool modeChanged_ = true;

  // GL thread.
  bool viewSizeKnown_ = false;
  uint32_t bigBackupTexture_ = 0;
  float tileMinZoom_ = kTileMinZoom;
  float currentZoom_ = 0.0f;
  float minimumDrawZoom_ = 0.0f;
  // The mode whose thresholds select the levels, taken when the mode is applied.
  WorldTextureMode levelMode_ = WorldTextureMode::LowRes;
  std::set<WorldTextureKey> visibleSet_;
  WorldTextureCache cache_;

  std::mutex requestMutex_;
  std::set<WorldTextureKey> requestSet_;  // under requestMutex_

  std::atomic<LoadCallback> loadCallback_{nullptr};
  std::atomic<bool> loaderBusy_{false};
  std::mutex handoverMutex_;
  std::condition_variable handedOver_;
  const WorldTextureImage* uploadedImage_ = nullptr;  // under handoverMutex_
  bool handoverStop_ = false;                         // under handoverMutex_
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

// Queues the download of a world texture tile for the requesters of `components`, when
// downloading is possible now.
void downloadWorldTexture(TileDownloader& downloader, int32_t layer, int32_t row, int32_t column,
                          uint8_t components);

// "L%d/row_%d/wtxtr_l%d_r%d_c%d.txp", a tile's file below a textures folder.
std::string worldTextureTileName(const WorldTextureKey& key);
