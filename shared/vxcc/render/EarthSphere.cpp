/*
 * Holds the globe's screen size and folder settings and opens its two layer files at construction.
 * It owns a wake-only worker whose load callback is kept in an atomic, so another thread can read
 * it. buildPaletteTexture is independent of the worker and runs on the GL thread. It unpacks a
 * tile's 2-bit colour indexes, four per byte, through a four-entry palette into 16-bit texels and
 * uploads them.
 */
#include "shared/vxcc/render/EarthSphere.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "shared/vxcc/base/EngineLog.h"
#include "shared/vxcc/base/FileUtils.h"
#include "shared/vxcc/style/gl/TextureFormat.h"

namespace {

constexpr int kTexelsPerIndexByte = 4;

}  // namespace

EarthSphere::EarthSphere(uint32_t screenWidth, uint32_t screenHeight, std::string dataFolder,
                         std::string textureFolder)
    : screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      largeScreen_(static_cast<uint64_t>(screenWidth) * screenHeight > kLargeScreenPixels),
      dataFolder_(std::move(dataFolder)),
      textureFolder_(std::move(textureFolder)),
      // Reading the detail layer arrives with the globe layers; until then a wake-up
      // finds nothing to load.
      worker_("globe", PeriodicThread::kWakeOnly, nullptr) {
  // Each layer number gives the file name and its tile count: globeL0.tex with 1 tile, globeL1.tex
  // with 8.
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
  // A stopped worker is not started again. The callback is stored before start, so it is in place
  // when the thread begins.
  if (worker_.stopRequested()) {
    return false;
  }
  loadCallback_.store(callback);
  return worker_.start();
}

void EarthSphere::stopWorker() {
  // Read before stop, so the exit is logged only when a thread was running; a second call logs
  // nothing.
  const bool wasRunning = worker_.isRunning();
  worker_.stop();
  if (wasRunning) {
    engineLog(EngineLogModule::Styler, "EarthS WorkerThread exiting..\n");
  }
}

void EarthSphere::buildPaletteTexture(GlobeTile& tile, bool replace, const uint16_t* palette,
                                      int format) {
  if (palette == nullptr || tile.width <= 0 || tile.height <= 0 || tile.indexData.empty() ||
      tile.loaded == 0) {
    return;
  }
  const auto width = static_cast<std::size_t>(tile.width);
  const auto height = static_cast<std::size_t>(tile.height);
  // Each byte holds four texels, so a row of 16 texels takes 4 bytes. A tile narrower than four
  // texels still counts one byte per row.
  const std::size_t rowBytes = width / kTexelsPerIndexByte > 0 ? width / kTexelsPerIndexByte : 1;
  // The data comes from an inflated file: a short tile is not read past its end.
  if (tile.indexData.size() / rowBytes < height) {
    return;
  }
  // Texels start at zero, and any texel the loop below does not reach keeps that value.
  std::vector<uint16_t> texels(width * height, 0);
  if (width >= kTexelsPerIndexByte) {
    for (std::size_t row = 0; row < height; ++row) {
      const uint8_t* indexes = tile.indexData.data() + row * rowBytes;
      uint16_t* out = texels.data() + row * width;
      for (std::size_t column = 0; column < rowBytes * kTexelsPerIndexByte; ++column) {
        const unsigned shift = 2 * (column % kTexelsPerIndexByte);
        // Example: column 5 reads byte 1 and shifts by 2, taking bits 2 and 3 as an index from 0
        // to 3 into the palette.
        out[column] = palette[(indexes[column / kTexelsPerIndexByte] >> shift) & 3];
      }
    }
  }
  if (replace && tile.texture != 0) {
    const GLuint old = tile.texture;
    glDeleteTextures(1, &old);
    tile.texture = 0;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  // kRgba5551 selects 5-5-5-1 with alpha; any other format value takes the 5-6-5 path without
  // alpha.
  const GLenum layout = format == kRgba5551 ? GL_RGBA : GL_RGB;
  const GLenum type = format == kRgba5551 ? GL_UNSIGNED_SHORT_5_5_5_1 : GL_UNSIGNED_SHORT_5_6_5;
  uploadTexture(name, tile.width, tile.height, TextureFormat{layout, layout, type}, texels.data(),
                0, 0, 1, GL_LINEAR_MIPMAP_LINEAR);
  tile.texture = name;
}

void EarthSphere::setTextureFolder(const std::string& dataFolder, const std::string& textureFolder,
                                   const std::array<uint32_t, 3>& colours) {
  dataFolder_ = dataFolder;
  textureFolder_ = textureFolder;
  colours_ = colours;
}
