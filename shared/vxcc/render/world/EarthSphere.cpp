/*
 * Draws the globe backdrop: a dark quad over the viewport, an optional glow quad, then a textured
 * sphere made of a one-tile base layer and an eight-tile detail layer. The base layer and the glow
 * load on the drawing thread at the first draw. The detail layer is read by a worker thread, which
 * hands each tile's pixels to the load callback and waits on uploadCond_ until updateTextures
 * uploads them. Stored tiles inflate to four texels per byte and are coloured from a four-entry
 * 5-6-5 palette. lock_ guards the layers and the dropped textures, uploadLock_ the hand-off, and
 * colourMutex_ the colours.
 */
#include "shared/vxcc/render/world/EarthSphere.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/codecs/InflateBuffer.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/render/resources/PngTexture.h"
#include "shared/vxcc/render/world/WorldTextureTile.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/TextureFormat.h"

namespace {

constexpr int kTexelsPerIndexByte = 4;
constexpr double kPi = 3.14159265358979323846;
// 2^24 and 2^25 Mercator units: the world's centre and width, used to turn the view centre into
// longitude and latitude.
constexpr double kHalfWorld = 16777216.0;
constexpr double kWorld = 33554432.0;
constexpr float kGlowAlpha = 0.7f;
// A tile's stored bytes: a 64 KiB index deflates to far less.
constexpr std::size_t kMaxStoredTileBytes = 256 * 1024;
constexpr const char* kGlowImage = "globeglow001.ppng";
// Four columns by two rows of layer 1.
constexpr int kDetailTiles = 8;

// Layer 0: one tile; layer 1: four columns by two rows. Strips and segments by screen.
struct LayerShape {
  int columns;
  int rows;
  int strips;
  int segments;
};

LayerShape layerShape(int layer, bool largeScreen) {
  if (layer == 0) {
    return largeScreen ? LayerShape{1, 1, 64, 32} : LayerShape{1, 1, 32, 16};
  }
  return largeScreen ? LayerShape{4, 2, 16, 16} : LayerShape{4, 2, 8, 8};
}

// The product is taken in 64 bits, so two 32-bit sides cannot overflow it.
bool isLarge(uint32_t width, uint32_t height) {
  return static_cast<uint64_t>(width) * height > EarthSphere::kLargeScreenPixels;
}

}  // namespace

EarthSphere::EarthSphere(uint32_t screenWidth, uint32_t screenHeight, std::string dataFolder,
                         std::string textureFolder, const std::array<uint32_t, 3>& colours)
    : screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      largeScreen_(isLarge(screenWidth, screenHeight)),
      dataFolder_(std::move(dataFolder)),
      textureFolder_(std::move(textureFolder)),
      colours_(colours),
      worker_("globe", PeriodicThread::kWakeOnly, [this] { loadDetailLayer(); }) {
  // One file per layer, named globeL<layer>.tex in the data folder and opened with the layer's
  // tile count.
  for (int layer = 0; layer < kLayerCount; ++layer) {
    layerFiles_[layer].open(
        ensureTrailingSlash(dataFolder_) + "globeL" + std::to_string(layer) + ".tex",
        kLayerTileCounts[layer]);
  }
}

EarthSphere::~EarthSphere() {
  stopWorker();
}

bool EarthSphere::startWorker(LoadCallback callback) {
  // Once a stop is requested, the worker is not restarted. The callback is stored before start so
  // that the first run sees it.
  if (worker_.stopRequested()) {
    return false;
  }
  loadCallback_.store(callback);
  return worker_.start();
}

void EarthSphere::stopWorker() {
  const bool wasRunning = worker_.isRunning();
  {
    // uploadStop_ is raised and broadcast before the worker is stopped, so a worker blocked in
    // waitForTexture wakes and ends its wait.
    std::lock_guard lock(uploadLock_);
    uploadStop_ = true;
  }
  uploadCond_.notify_all();
  worker_.stop();
  if (wasRunning) {
    engineLog(EngineLogModule::Styler, "EarthS WorkerThread exiting..\n");
  }
}

void EarthSphere::setTextureFolder(const std::string& dataFolder, const std::string& textureFolder,
                                   const std::array<uint32_t, 3>& colours) {
  dataFolder_ = dataFolder;
  textureFolder_ = textureFolder;
  // Only the colours take colourMutex_, since palette reads them from the worker.
  std::lock_guard lock(colourMutex_);
  colours_ = colours;
}

std::array<uint32_t, 4> EarthSphere::globeColours() const {
  std::lock_guard lock(colourMutex_);
  // The fourth palette entry repeats the first colour.
  return {colours_[0], colours_[1], colours_[2], colours_[0]};
}

std::array<uint16_t, 4> EarthSphere::palette() const {
  const std::array<uint32_t, 4> colours = globeColours();
  return {rgb565Texel(colours[0]), rgb565Texel(colours[1]), rgb565Texel(colours[2]),
          rgb565Texel(colours[3])};
}

std::unique_ptr<GlobeTilePixels> EarthSphere::loadTile(int row, int column, int layer) const {
  if (layer < 0 || layer >= kLayerCount) {
    return nullptr;
  }
  const int columns = layer == 0 ? 1 : 4;
  // Rows and columns count from 1 and map to a row-major index: layer 1, row 2, column 3 reads
  // tile (2 − 1) × 4 + 2 = 6.
  if (row < 1 || column < 1 || column > columns ||
      row > static_cast<int>(kLayerTileCounts[layer]) / columns) {
    return nullptr;
  }
  std::vector<uint8_t> stored;
  if (!layerFiles_[layer].readTile(static_cast<uint32_t>((row - 1) * columns + (column - 1)),
                                   stored, kMaxStoredTileBytes)) {
    return nullptr;
  }
  auto pixels = std::make_unique<GlobeTilePixels>();
  pixels->width = kTileWidth;
  pixels->height = kTileHeights[layer];
  // Four texels share each index byte, so a tile needs width × height / 4 bytes.
  const std::size_t size =
      static_cast<std::size_t>(pixels->width) * pixels->height / kTexelsPerIndexByte;
  inflateBuffer(stored.data(), stored.size(), pixels->indexData, size + 1);
  // A tile of the wrong size is not loaded.
  if (pixels->indexData.size() != size) {
    return nullptr;
  }
  const std::array<uint16_t, 4> colours = palette();
  if (!expandGlobeIndexes(pixels->indexData, pixels->width, pixels->height, colours.data(),
                          pixels->texels)) {
    return nullptr;
  }
  return pixels;
}

std::unique_ptr<TextureLayer> EarthSphere::makeLayer(int layer) const {
  const LayerShape shape = layerShape(layer, largeScreen_);
  auto made = std::make_unique<TextureLayer>();
  made->setup(layer, shape.columns, shape.rows, shape.strips, shape.segments);
  return made;
}

namespace {

// A mipmapped 5-6-5 texture of a tile's texels.
GLuint uploadTilePixels(GlobeTilePixels& pixels) {
  GLuint name = 0;
  glGenTextures(1, &name);
  engineLog(EngineLogModule::Android, "Delete | EarthSphere : %d", static_cast<int>(name));
  uploadTexture(name, pixels.width, pixels.height,
                TextureFormat{GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, pixels.texels.data(), 0, 0,
                1, GL_LINEAR_MIPMAP_LINEAR);
  // Texels are freed once uploaded; the index data is left to the caller.
  pixels.texels.clear();
  return name;
}

}  // namespace

// Runs on the GL thread and first deletes the textures of dropped loads. A record that already has
// a texture keeps it and the new name is deleted, so a tile never holds two. With signal set,
// waitForTexture callers recheck their record.
void EarthSphere::updateTextures(GlobeTilePixels* pixels, GlobeTile* record, bool signal) {
  deleteDroppedTextures();
  if (record != nullptr && pixels != nullptr && !pixels->texels.empty()) {
    GLuint name = uploadTilePixels(*pixels);
    std::lock_guard lock(uploadLock_);
    if (record->texture == 0) {
      record->loaded = 1;
      record->indexData = std::move(pixels->indexData);
      record->width = pixels->width;
      record->height = pixels->height;
      record->texture = name;
    } else {
      glDeleteTextures(1, &name);
    }
  }
  if (signal) {
    uploadCond_.notify_all();
  }
}

// True once the record has a texture; false only when a stop arrives first.
bool EarthSphere::waitForTexture(GlobeTile& record) {
  std::unique_lock lock(uploadLock_);
  uploadCond_.wait(lock, [&] { return record.texture != 0 || uploadStop_; });
  return record.texture != 0;
}

void EarthSphere::loadDetailLayer() {
  {
    std::lock_guard lock(lock_);
    if (detailLayer_ != nullptr) {
      return;
    }
  }
  // Without a callback no tile can be uploaded, so nothing loads.
  const LoadCallback callback = loadCallback_.load();
  if (callback == nullptr) {
    return;
  }
  std::vector<std::unique_ptr<GlobeTile>> records(kDetailTiles);
  // Order 0 reads row 2, column 1; order 1 reads row 1, column 1; order 2 reads row 2, column 2.
  // Each record's index equals its order.
  for (int order = 0; order < kDetailTiles && !detailCancelled_.load() && !worker_.stopRequested();
       ++order) {
    // Southern row first, so the tiles arrive in the layer's index order.
    std::unique_ptr<GlobeTilePixels> pixels = loadTile(order % 2 == 1 ? 1 : 2, order / 2 + 1, 1);
    if (pixels == nullptr) {
      continue;
    }
    auto record = std::make_unique<GlobeTile>();
    // The callback must lead to a texture in the record, as updateTextures gives, or the wait
    // lasts until a stop. The pixels outlive the wait because they stay in this scope.
    callback(record.get(), pixels.get());
    waitingForUpload_.store(true);
    const bool made = waitForTexture(*record);
    waitingForUpload_.store(false);
    if (made) {
      records[static_cast<std::size_t>(order)] = std::move(record);
    }
  }
  std::lock_guard lock(lock_);
  // Checked again under lock_. A release or stop during the load drops every texture it made
  // instead of building a layer.
  if (detailCancelled_.load() || worker_.stopRequested()) {
    // The GL thread deletes what the dropped load made.
    for (const auto& record : records) {
      if (record != nullptr && record->texture != 0) {
        droppedTextures_.push_back(record->texture);
      }
    }
    return;
  }
  detailLayer_ = makeLayer(1);
  std::vector<GlobeTile>& tiles = detailLayer_->tiles();
  for (std::size_t index = 0; index < tiles.size() && index < records.size(); ++index) {
    if (records[index] == nullptr) {
      continue;
    }
    GlobeTile& tile = tiles[index];
    // Tiles whose load failed stay unloaded.
    tile.texture = records[index]->texture;
    tile.width = records[index]->width;
    tile.height = records[index]->height;
    tile.indexData = std::move(records[index]->indexData);
    tile.loaded = 1;
  }
  VXRedrawFlags::instance().raise();
}

void EarthSphere::deleteDroppedTextures() {
  std::vector<uint32_t> dropped;
  {
    std::lock_guard lock(lock_);
    // Swapped out under lock_ and deleted afterwards, so the GL calls run without the lock.
    dropped.swap(droppedTextures_);
  }
  for (const uint32_t texture : dropped) {
    const GLuint name = texture;
    glDeleteTextures(1, &name);
  }
}

bool EarthSphere::loadGlowTexture() {
  // The texture folder is tried first, then the data folder.
  std::string path = textureFolder_ + kGlowImage;
  if (!isRegularFile(path)) {
    path = dataFolder_ + kGlowImage;
  }
  return loadTextureIdFromPng(glowTexture_, path);
}

void EarthSphere::deleteGlowTexture() {
  if (glowTexture_ != 0) {
    const GLuint name = glowTexture_;
    glDeleteTextures(1, &name);
    engineLog(EngineLogModule::Android, "Delete | EarthSphere Glow : %d", static_cast<int>(name));
    glowTexture_ = 0;
  }
}

void EarthSphere::loadBackgroundTextures(uint32_t width, uint32_t height) {
  std::lock_guard lock(lock_);
  // When already loaded, only the glow is reloaded.
  if (loaded_) {
    deleteGlowTexture();
    loadGlowTexture();
    return;
  }
  screenWidth_ = width;
  screenHeight_ = height;
  largeScreen_ = isLarge(width, height);
  baseLayer_ = makeLayer(0);
  std::unique_ptr<GlobeTilePixels> pixels = loadTile(1, 1, 0);
  // A missing base tile leaves loaded_ false, so the next draw tries again; a missing glow is only
  // logged.
  if (pixels == nullptr) {
    return;
  }
  GlobeTile& tile = baseLayer_->tiles().front();
  tile.texture = uploadTilePixels(*pixels);
  tile.width = pixels->width;
  tile.height = pixels->height;
  tile.indexData = std::move(pixels->indexData);
  tile.loaded = 1;
  if (!loadGlowTexture()) {
    engineLog(EngineLogModule::Styler, "Error at LoadBgTextures\n");
  }
  loaded_ = true;
}

void EarthSphere::applyStyleColours(bool deleteOld) {
  // The palette is read before lock_ is taken, under colourMutex_ alone.
  const std::array<uint16_t, 4> colours = palette();
  std::lock_guard lock(lock_);
  for (TextureLayer* layer : {baseLayer_.get(), detailLayer_.get()}) {
    if (layer == nullptr) {
      continue;
    }
    for (GlobeTile& tile : layer->tiles()) {
      TextureLayer::recolourTile(tile, deleteOld, colours.data());
    }
  }
}

void EarthSphere::releaseAll() {
  std::lock_guard lock(lock_);
  if (!loaded_) {
    return;
  }
  deleteGlowTexture();
  for (auto* layer : {&baseLayer_, &detailLayer_}) {
    if (*layer != nullptr) {
      (*layer)->deleteTextures();
      layer->reset();
    }
  }
  loaded_ = false;
  // Cancelling makes an unfinished detail load drop its textures instead of installing a layer.
  detailCancelled_.store(true);
}

void EarthSphere::releaseDetailLayer() {
  std::lock_guard lock(lock_);
  if (!loaded_) {
    return;
  }
  if (detailLayer_ != nullptr) {
    detailLayer_->deleteTextures();
    detailLayer_.reset();
  }
  detailCancelled_.store(true);
}

bool EarthSphere::loaded() const {
  std::lock_guard lock(lock_);
  return loaded_;
}

bool EarthSphere::hasDetailLayer() const {
  std::lock_guard lock(lock_);
  return detailLayer_ != nullptr;
}

int EarthSphere::glowTexture() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(glowTexture_);
}

std::array<float, 3> EarthSphere::lonLatToSpherePoint(double longitude, double latitude) {
  const double lat = (90.0 - latitude) / 180.0 * kPi - kPi / 2.0;
  const double lon = (longitude + 180.0) / 360.0 * 2.0 * kPi;
  // Latitude maps to its negative in radians, and longitude shifts by 180°. (0, 0) gives lon π and
  // lat 0, the point (−radius, 0, 0).
  const double radius = TextureLayer::kRadius;
  return {static_cast<float>(radius * std::cos(lon) * std::cos(lat)),
          static_cast<float>(radius * std::sin(lon) * std::cos(lat)),
          static_cast<float>(radius * std::sin(lat))};
}

void EarthSphere::draw(const std::array<float, 4>& viewport, double centerX, double centerY,
                       float scale, float heading, uint32_t width, uint32_t height) {
  deleteDroppedTextures();
  bool wasLoaded = false;
  {
    std::lock_guard lock(lock_);
    wasLoaded = loaded_;
    if (loaded_) {
      screenWidth_ = width;
      screenHeight_ = height;
      const bool large = isLarge(width, height);
      if (large != largeScreen_) {
        largeScreen_ = large;
        deleteGlowTexture();
        loadGlowTexture();
      }
    }
  }
  if (!wasLoaded) {
    loadBackgroundTextures(width, height);
  }
  std::lock_guard lock(lock_);
  // Each draw clears the cancel flag and, while the detail layer is missing, wakes the worker to
  // load it.
  detailCancelled_.store(false);
  if (detailLayer_ == nullptr) {
    worker_.wakeUp();
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  matrices.loadIdentity();
  library.useProgram(FixedPipeline);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientColorArray, 0);
  // Two triangles drawn as a strip; texture coordinates map the quad's corners to 0..1.
  const auto quad = [&](float x0, float y0, float x1, float y1, bool textured) {
    const float positions[8] = {x0, y1, x1, y1, x0, y0, x1, y0};
    static const float kCorners[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    library.setClientState(kClientTexCoordArray, textured ? 1 : 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    if (textured) {
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
    }
    library.prepareDraw();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  };
  // The quads face away under the flipped projection; culling is for the sphere alone.
  const GLboolean culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  library.setColor(5.0f / 255.0f, 20.0f / 255.0f, 34.0f / 255.0f, 1.0f);
  quad(viewport[0], viewport[1], viewport[2], viewport[3], false);
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  matrices.scale(scale, scale, 1.0f);
  if (glowTexture_ != 0) {
    glEnable(GL_BLEND);
    // Colour blends by source alpha, while destination alpha adds the glow's alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    library.setColor(1.0f, 1.0f, 1.0f, kGlowAlpha);
    glBindTexture(GL_TEXTURE_2D, glowTexture_);
    // Divided by scale because the quad's positions pass through the scale set above.
    const float centreX = (viewport[0] + viewport[2]) / 2.0f / scale;
    const float centreY = (viewport[1] + viewport[3]) / 2.0f / scale;
    quad(centreX - kGlowHalfSide, centreY - kGlowHalfSide, centreX + kGlowHalfSide,
         centreY + kGlowHalfSide, true);
    library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  }
  glDisable(GL_BLEND);
  if (culling == GL_TRUE) {
    glEnable(GL_CULL_FACE);
  }
  // Mercator y to latitude: centerY 2^24 gives 0° and centerY 0 about 85.05°. Longitude 180° gives
  // a spin of −90, wrapped to 270.
  const double latitude = std::atan(std::sinh((1.0 - centerY / kHalfWorld) * kPi)) * 180.0 / kPi;
  double longitude = centerX * 360.0 / kWorld - 180.0;
  double spin = 90.0 - longitude;
  if (spin < 0.0) {
    spin += 360.0;
  } else if (spin > 360.0) {
    spin -= 360.0;
  }
  // Heading first, then the tilt by latitude, then the spin about the pole. The resulting matrices
  // are copied into members.
  matrices.rotateZ(-heading);
  matrices.rotate(static_cast<float>(latitude + 90.0), 1.0f, 0.0f, 0.0f);
  matrices.rotateZ(static_cast<float>(spin));
  matrices.getMatrix(kMatrixModelView, modelViewMatrix_.data());
  matrices.getMatrix(kMatrixProjection, projectionMatrix_.data());
  library.setClientState(kClientTexCoordArray, 1);
  // Where the detail layer lacks a tile (a missing or damaged layer file) the base layer
  // shows through, instead of the night.
  if (baseLayer_ != nullptr && (detailLayer_ == nullptr || !detailLayer_->complete())) {
    baseLayer_->draw();
  }
  // The detail layer draws last, over the base layer.
  if (detailLayer_ != nullptr) {
    detailLayer_->draw();
  }
  matrices.pop();
}
