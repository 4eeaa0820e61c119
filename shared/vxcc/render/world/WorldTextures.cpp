/*
 * Supplies the world background tiles for each frame. draw picks the pyramid layer for the zoom
 * through levelForZoom, and requestTile sorts the view's tiles into the visible set (already
 * cached), the request set (readable locally), or a download with a local ancestor standing in.
 * The loader thread drains the request set in loadBatch, reading each tile from an atlas, a loose
 * file or a package and decoding it with the current colours. handOver passes the tile to the load
 * callback and blocks until uploadLoaded, on the GL thread, has put that same image into the
 * cache. With synchronous drawing, loadSynchronously does the loader's work inline instead.
 */
#include "shared/vxcc/render/world/WorldTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/data/downloads/TileDownloader.h"
#include "shared/vxcc/data/packages/TxgPackageInfoWrapper.h"

namespace {

constexpr double kLargeScreenPixels = 153600.0;
constexpr std::size_t kMemoryStepBytes = 512 * 1024;
constexpr std::size_t kLargeScreenBudget = 16 * 1024 * 1024;
constexpr std::size_t kSmallScreenBudget = 12 * 1024 * 1024;
constexpr std::size_t kLowGlobeReduction = 3584 * 1024;
constexpr int kLowGlobeTextureZoom = 3;
// Levels beyond this would need tiles smaller than a Mercator unit.
constexpr int32_t kHighestLevel = 20;
// The first layer that only single tiles, packages and downloads serve.
constexpr int32_t kFirstTileLayer = 2;
constexpr uint8_t kWorldTextureComponents = 255;

// Entry k is the zoom at which level k starts; index 0 is unused because level 0 needs no
// threshold, and levels past 8 reuse entry 8.
constexpr std::array<float, 9> kLowResThresholds{0.0f, 4.0f, 5.2f, 6.5f, 7.5f,
                                                  8.5f, 9.5f, 10.5f, 11.5f};
constexpr std::array<float, 9> kHighResThresholds{0.0f,  3.95f, 4.95f, 5.95f, 6.95f,
                                                   7.95f, 8.95f, 9.95f, 10.95f};

const std::array<float, 9>& thresholdTable(WorldTextureMode mode) {
  return mode == WorldTextureMode::HighRes ? kHighResThresholds : kLowResThresholds;
}

// Only the 0xRRGGBB part of each colour is kept, so the colour comparisons in uploadLoaded ignore
// the top byte.
std::array<uint32_t, 4> lowBits(const std::array<uint32_t, 4>& colours) {
  std::array<uint32_t, 4> masked{};
  for (std::size_t index = 0; index < colours.size(); ++index) {
    masked[index] = colours[index] & 0xFFFFFFu;
  }
  return masked;
}

}  // namespace

// Key {3, 5, 7} gives "L3/row_5/wtxtr_l3_r5_c7.txp"; 96 bytes hold the format with any int32 and
// uint16 values.
std::string worldTextureTileName(const WorldTextureKey& key) {
  char name[96];
  std::snprintf(name, sizeof name, "L%d/row_%d/wtxtr_l%d_r%d_c%d.txp", key.layer, key.row,
                key.layer, key.row, key.column);
  return name;
}

void downloadWorldTexture(TileDownloader& downloader, int32_t layer, int32_t row, int32_t column,
                          uint8_t components) {
  engineLog(EngineLogModule::HttpManager, "downloadWorldTexture layer %d row %d col %d component %d",
            layer, row, column, components);
  // The log line is written before this check, so a refused download still shows up in the log.
  if (!downloader.canDownload()) {
    return;
  }
  DownloadRequest request;
  request.name = "textures/v1/" + worldTextureTileName({layer, static_cast<uint16_t>(row),
                                                        static_cast<uint16_t>(column)});
  request.kind = kDownloadWorldTexture;
  request.components = components;
  downloader.request(request, 0);
}

// folders_ is declared before backgroundImageFolder_, so the moved-in folders exist when the
// background folder is copied from them; loader_ is declared last, so every member its callback
// uses is built first.
WorldTextures::WorldTextures(WorldTextureFolders folders, int32_t maxLevel,
                             std::size_t cacheBudgetBytes, const std::array<uint32_t, 4>& colours,
                             StyleCollectionSlot* style, TileDownloader* downloader)
    : folders_(std::move(folders)),
      style_(style),
      downloader_(downloader),
      backgroundImageFolder_(folders_.backgroundImageFolder),
      worldColours_(lowBits(colours)),
      maxLevel_(std::clamp(maxLevel, 0, kHighestLevel)),
      cacheBudgetBytes_(cacheBudgetBytes),
      cache_(cacheBudgetBytes, &WorldTextures::deleteTexture),
      loader_("worldTextures", PeriodicThread::kWakeOnly, [this] { loadBatch(); }) {
  openAtlases();
  TxgPackageInfoWrapper::ensureCreated();
  packageRegistry_ = TxgPackageInfoWrapper::instance();
  // Without a data folder there is no package to load, and the registry keeps the
  // folder it has.
  if (!folders_.versionTexturesFolder.empty()) {
    packageRegistry_->loadPackage(folders_.versionTexturesFolder, "");
  }
}

WorldTextures::~WorldTextures() {
  stopLoader();
}

void WorldTextures::openAtlases() {
  if (folders_.resourceFolder.empty()) {
    return;
  }
  // Atlas k is layer k - 1. Layer -1 has 4 tiles a side, a table of 16 entries; layer 0 has 8 a
  // side, a table of 64.
  for (int32_t layer = kWorldTextureFirstLayer; layer < maxLevel_; ++layer) {
    const std::string path =
        ensureTrailingSlash(folders_.resourceFolder) + "worldL" + std::to_string(layer) + ".tex";
    const auto perSide = static_cast<uint32_t>(worldTextureTilesPerSide(layer));
    GlobeLayerFile atlas;
    // A table that does not fit its file ends the list as a missing file does.
    if (!atlas.open(path, perSide * perSide)) {
      engineLog(EngineLogModule::MapRenderer, "Missing texture %s", path.c_str());
      // Stopping at the first gap keeps atlases_ covering consecutive layers from -1, which
      // hasAtlas relies on.
      return;
    }
    atlases_.push_back(std::move(atlas));
  }
}

bool WorldTextures::hasAtlas(int32_t layer) const {
  // Layer -1 maps to index 0, so with three atlases, layers -1, 0 and 1 qualify.
  return layer >= kWorldTextureFirstLayer &&
         static_cast<std::size_t>(layer - kWorldTextureFirstLayer) < atlases_.size();
}

bool WorldTextures::startLoader(LoadCallback callback) {
  // A loader once stopped is not started again.
  if (loader_.stopRequested()) {
    return false;
  }
  loadCallback_.store(callback);
  return loader_.start();
}

void WorldTextures::stopLoader() {
  {
    // Set under the mutex, so handOver's wait predicate cannot miss it between its check and its
    // sleep.
    std::lock_guard lock(handoverMutex_);
    handoverStop_ = true;
  }
  // No frame runs once the renderer stops: a loader waiting for its upload is let go.
  handedOver_.notify_all();
  loader_.stop();
}

void WorldTextures::setMode(WorldTextureMode mode) {
  if (mode != mode_) {
    mode_ = mode;
    modeChanged_ = true;
  }
}

std::size_t chooseWorldTextureBudget(uint32_t memorySteps, double devicePixels,
                                     int globeTextureZoom) {
  // Three steps give 4 × 512 KiB = 2 MiB. With 0 steps, 200,000 device pixels and globe texture
  // zoom 2, 16 MiB less 3.5 MiB leaves 12.5 MiB.
  if (memorySteps > 0) {
    return (static_cast<std::size_t>(memorySteps) + 1) * kMemoryStepBytes;
  }
  const std::size_t budget =
      devicePixels > kLargeScreenPixels ? kLargeScreenBudget : kSmallScreenBudget;
  const bool lowGlobe = globeTextureZoom >= 0 && globeTextureZoom < kLowGlobeTextureZoom;
  return lowGlobe ? budget - kLowGlobeReduction : budget;
}

WorldTextureMode chooseWorldTextureMode(double devicePixels) {
  return devicePixels > kLargeScreenPixels ? WorldTextureMode::HighRes : WorldTextureMode::LowRes;
}

void WorldTextures::setTextureFolder(const std::string& folder,
                                     const std::array<uint32_t, 4>& colours) {
  // Both fields change under one lock, so a reader never sees a folder and colours from different
  // styles.
  std::lock_guard lock(styleMutex_);
  backgroundImageFolder_ = folder;
  worldColours_ = lowBits(colours);
}

std::string WorldTextures::backgroundImageFolder() const {
  std::lock_guard lock(styleMutex_);
  return backgroundImageFolder_;
}

std::array<uint32_t, 4> WorldTextures::worldColours() const {
  std::lock_guard lock(styleMutex_);
  return worldColours_;
}

// The loop does not stop at the first miss, but the tables rise, so the result is the largest
// level reached. For example, LowRes, maxLevel 8 and zoom 6.0: 4.0 and 5.2 are reached and 6.5 is
// not, giving level 2, which shows layer 1.
int32_t WorldTextures::levelForZoom(WorldTextureMode mode, int32_t maxLevel, float zoom) {
  const std::array<float, 9>& table = thresholdTable(mode);
  int32_t level = 0;
  for (int32_t index = 1; index <= maxLevel; ++index) {
    const float threshold = table[static_cast<std::size_t>(std::min<int32_t>(index, 8))];
    if (threshold <= zoom) {
      level = index;
    }
  }
  return level;
}

bool WorldTextures::hasRequests() {
  std::lock_guard lock(requestMutex_);
  return !requestSet_.empty();
}

std::set<WorldTextureKey> WorldTextures::requestSet() {
  std::lock_guard lock(requestMutex_);
  return requestSet_;
}

void WorldTextures::addRequest(const WorldTextureKey& key) {
  std::lock_guard lock(requestMutex_);
  requestSet_.insert(key);
}

void WorldTextures::clearRequests() {
  std::lock_guard lock(requestMutex_);
  requestSet_.clear();
}

std::optional<WorldTextureKey> WorldTextures::popRequest() {
  std::lock_guard lock(requestMutex_);
  if (requestSet_.empty()) {
    return std::nullopt;
  }
  // std::set orders by layer, then row, then column, so the loader takes the coarsest requested
  // tile first.
  const WorldTextureKey key = *requestSet_.begin();
  requestSet_.erase(requestSet_.begin());
  return key;
}

bool WorldTextures::openLocalTile(const WorldTextureKey& key) {
  // Any key on an atlas layer counts as local; the atlas entry itself is only checked when read.
  if (hasAtlas(key.layer)) {
    return true;
  }
  const std::string name = worldTextureTileName(key);
  // Root textures folder first, then the version folder, the same order readLocalTile uses.
  for (const std::string* folder : {&folders_.rootTexturesFolder, &folders_.versionTexturesFolder}) {
    if (!folder->empty() && isRegularFile(ensureTrailingSlash(*folder) + name)) {
      return true;
    }
  }
  TxgTileLocation location;
  // Packages are asked only for layers 0 and up.
  return key.layer >= 0 && packageRegistry_ != nullptr &&
         packageRegistry_->findTile(
             TxgTileKey{key.row, key.column, static_cast<uint32_t>(key.layer)}, location);
}

bool WorldTextures::readLocalTile(const WorldTextureKey& key, std::vector<uint8_t>& bytes) {
  if (hasAtlas(key.layer)) {
    const int32_t perSide = worldTextureTilesPerSide(key.layer);
    // Rows and columns are 1-based. On layer 0, with 8 tiles a side, row 2 and column 3 give entry
    // 1 × 8 + 2 = 10.
    if (key.row < 1 || key.column < 1 || key.row > perSide || key.column > perSide) {
      return false;
    }
    const auto entry = static_cast<uint32_t>((key.row - 1) * perSide + (key.column - 1));
    return atlases_[static_cast<std::size_t>(key.layer - kWorldTextureFirstLayer)].readTile(
        entry, bytes, kMaxStoredTileBytes);
  }
  const std::string name = worldTextureTileName(key);
  for (const std::string* folder : {&folders_.rootTexturesFolder, &folders_.versionTexturesFolder}) {
    if (folder->empty()) {
      continue;
    }
    const std::string path = ensureTrailingSlash(*folder) + name;
    // The first folder holding the file decides: a file that is too large or unreadable fails the
    // read without trying the next folder or the packages.
    if (isRegularFile(path)) {
      const int64_t size = fileSize(path);
      if (size < 0 || static_cast<uint64_t>(size) > kMaxStoredTileBytes) {
        return false;
      }
      return readWholeFile(path, bytes) && bytes.size() <= kMaxStoredTileBytes;
    }
  }
  return key.layer >= 0 && packageRegistry_ != nullptr &&
         packageRegistry_->readTile(TxgTileKey{key.row, key.column, static_cast<uint32_t>(key.layer)},
                                    bytes) &&
         bytes.size() <= kMaxStoredTileBytes;
}

std::unique_ptr<WorldTextureImage> WorldTextures::loadTileFile(const WorldTextureKey& key) {
  std::vector<uint8_t> bytes;
  if (!readLocalTile(key, bytes)) {
    return nullptr;
  }
  // The colours are read at decode time, so a style switch during loading can leave an image
  // painted with old colours; uploadLoaded compares them with the colours it is given.
  return decodeWorldTextureTile(bytes.data(), bytes.size(), worldColours());
}

void WorldTextures::downloadMissing(const WorldTextureKey& key) {
  if (downloader_ == nullptr) {
    return;
  }
  // A pending request for the same name is not queued again, although requestTile meets the
  // missing tile on every frame.
  if (!downloader_->isPending("textures/v1/" + worldTextureTileName(key), kWorldTextureComponents)) {
    downloadWorldTexture(*downloader_, key.layer, key.row, key.column, kWorldTextureComponents);
  }
}

bool WorldTextures::requestTile(const WorldTextureBox& box, float zoom) {
  // The negated comparisons also reject a box with a NaN coordinate.
  if (!viewSizeKnown_ || !(box.minX <= box.maxX) || !(box.minY <= box.maxY)) {
    return false;
  }
  // Level 0 shows layer -1, whose tiles are 8,388,608 units wide, 4 a side. A box from x -1 to
  // 10,000,000 spans columns 1 down to -1, and -1 becomes 65535, then 65535 % 4 + 1 = 4, the
  // easternmost key.
  const int32_t layer = levelForZoom(levelMode_, maxLevel_, zoom) - 1;
  const auto side = static_cast<float>(worldTextureTileSide(layer));
  const int32_t perSide = worldTextureTilesPerSide(layer);
  // Columns wrap around the world, so more than one round adds nothing; rows outside the
  // world have no tiles.
  const double lastColumn = std::floor(static_cast<double>(box.maxX) / side);
  const double firstColumn = std::max(std::floor(static_cast<double>(box.minX) / side),
                                      lastColumn - (perSide - 1));
  const double lastRow = std::min(std::floor(static_cast<double>(box.maxY) / side),
                                  static_cast<double>(perSide - 1));
  const double firstRow = std::max(std::floor(static_cast<double>(box.minY) / side), 0.0);
  bool requested = false;
  // Loops run from the highest column and row down, and each key adds one to row and column for
  // the 1-based numbering.
  for (double column = lastColumn; column >= firstColumn; column -= 1.0) {
    for (double row = lastRow; row >= firstRow; row -= 1.0) {
      // The unsigned 16-bit floor takes a column west of the world to the eastern ones.
      const auto wrapped = static_cast<uint16_t>(static_cast<int64_t>(column));
      const WorldTextureKey key{layer, static_cast<uint16_t>(static_cast<int32_t>(row) + 1),
                                static_cast<uint16_t>(wrapped % perSide + 1)};
      // A cached tile needs no load; the visible set tells the drawing pass which tiles to use.
      if (cache_.contains(key)) {
        visibleSet_.insert(key);
        continue;
      }
      if (openLocalTile(key)) {
        addRequest(key);
        requested = true;
        continue;
      }
      downloadMissing(key);
      // The nearest local ancestor stands in until the download arrives.
      for (WorldTextureKey ancestor = key.parent(); ancestor.layer >= kFirstTileLayer;
           ancestor = ancestor.parent()) {
        if (!openLocalTile(ancestor)) {
          continue;
        }
        if (cache_.contains(ancestor)) {
          visibleSet_.insert(ancestor);
        } else {
          addRequest(ancestor);
          requested = true;
        }
        break;
      }
    }
  }
  return requested;
}

void WorldTextures::loadBatch() {
  bool handed = false;
  // stopRequested is checked before each tile, so a stop need not wait for the whole set. A failed
  // key is already out of the set, and the keys after it stay until the next draw clears and
  // refills the set.
  for (auto key = popRequest(); key.has_value() && !loader_.stopRequested(); key = popRequest()) {
    std::unique_ptr<WorldTextureImage> image = loadTileFile(*key);
    // A tile that cannot be loaded ends the batch; the next frame asks again.
    if (image == nullptr) {
      break;
    }
    // Blocks until the GL thread has uploaded this image or the loader is stopped.
    handOver(*key, std::move(image));
    handed = true;
  }
  // A batch that brought nothing asks for no frame: a tile that never loads would otherwise
  // keep the display drawing for good.
  if (handed && !loader_.stopRequested()) {
    VXRedrawFlags::instance().raise();
  }
}

void WorldTextures::handOver(const WorldTextureKey& key, std::unique_ptr<WorldTextureImage> image) {
  // Without a callback the image is dropped here and freed on return.
  const LoadCallback callback = loadCallback_.load();
  if (callback == nullptr) {
    return;
  }
  // The key and image go out as raw pointers but live until this function returns after the wait,
  // so the GL thread may read them until it signals the upload.
  auto handedKey = std::make_unique<WorldTextureKey>(key);
  loaderBusy_.store(true);
  callback(handedKey.get(), image.get());
  {
    // The GL thread uploads this very image; a frame that found nothing to upload does not
    // release the loader, which still owns what the renderer was handed.
    std::unique_lock lock(handoverMutex_);
    handedOver_.wait(lock, [&] { return uploadedImage_ == image.get() || handoverStop_; });
    // Reset, so this image's address cannot satisfy the next handover's wait even if a new image
    // lands at the same address.
    uploadedImage_ = nullptr;
  }
  loaderBusy_.store(false);
}

bool WorldTextures::uploadLoaded(const WorldTextureKey* key, WorldTextureImage* image,
                                 const std::array<uint32_t, 4>& colours) {
  bool result = false;
  // An empty pixel vector, as a previous upload of the same image leaves it, skips the upload but
  // still releases the loader below.
  if (key != nullptr && image != nullptr && !image->pixels.empty()) {
    const std::array<uint32_t, 4> current = lowBits(colours);
    bool sameColours = true;
    // The fourth colour is left out: a change of it alone keeps the image.
    for (std::size_t index = 0; index < 3; ++index) {
      sameColours = sameColours && (image->colours[index] & 0xFFFFFFu) == current[index];
    }
    if (!sameColours) {
      result = false;
    } else if (cache_.contains(*key)) {
      result = true;
    } else {
      WorldTexture texture;
      texture.key = *key;
      texture.payload = std::move(image->payload);
      loadTextureToGL(texture, *image);
      // insert takes the entry into use and may trim the cache; the release right after lists it
      // on recent_ as unused, which makes it evictable.
      cache_.insert(std::move(texture));
      cache_.release(*key);
      result = true;
    }
    // The pixels are freed in every branch; the payload leaves the image only when it moved into
    // the cache.
    image->pixels.clear();
    image->pixels.shrink_to_fit();
  }
  {
    std::lock_guard lock(handoverMutex_);
    if (image != nullptr) {
      // Only a real image releases the loader, whose wait compares this pointer with the one it
      // handed over.
      uploadedImage_ = image;
    }
  }
  handedOver_.notify_all();
  return result;
}

bool WorldTextures::draw(const WorldTextureBox& box, float zoom, bool synchronous) {
  if (!viewSizeKnown_) {
    return false;
  }
  // Stored even when the zoom is too low for tiles, so currentZoom follows the latest frame.
  currentZoom_ = zoom;
  if (!(zoom > tileMinZoom_)) {
    return false;
  }
  // Both sets are rebuilt for each view, so keys from a view left behind are neither loaded nor
  // drawn.
  clearRequests();
  visibleSet_.clear();
  if (!requestTile(box, zoom)) {
    return false;
  }
  if (synchronous) {
    loadSynchronously();
  } else {
    loader_.wakeUp();
  }
  return true;
}

bool WorldTextures::loadSynchronously() {
  // Holding requestMutex_ for the whole loop keeps the loader's popRequest from taking keys in the
  // meantime.
  std::lock_guard lock(requestMutex_);
  for (const WorldTextureKey& key : requestSet_) {
    if (cache_.contains(key)) {
      continue;
    }
    std::unique_ptr<WorldTextureImage> image = loadTileFile(key);
    // The first tile that cannot be loaded ends the loop, yet the set is still cleared below, so
    // the remaining keys wait for the next frame's request.
    if (image == nullptr) {
      std::printf("WTF..? (%s line %d)\n", "shared/vxcc/WorldTextures", 811);
      break;
    }
    WorldTexture texture;
    texture.key = key;
    texture.payload = std::move(image->payload);
    loadTextureToGL(texture, *image);
    cache_.insert(std::move(texture));
    // Insert then release, as in uploadLoaded, leaves the entry unused and evictable.
    cache_.release(key);
    visibleSet_.insert(key);
  }
  requestSet_.clear();
  return true;
}

void WorldTextures::clearTextures(bool deleteTextures) {
  clearRequests();
  visibleSet_.clear();
  // Without deleteTextures the cache keeps its textures, and only the per-view sets are emptied.
  if (deleteTextures) {
    cache_.clear();
  }
}
