// The GL half of the world textures: the background image, uploads, recolouring and the
// quads of a frame. Everything here runs on the GL thread.
#include <GLES2/gl2.h>

#include <array>
#include <atomic>
#include <utility>

#include "shared/vxcc/base/files/FolderContainment.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/render/resources/PngTexture.h"
#include "shared/vxcc/render/world/WorldTextures.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/GLContextCurrent.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/TextureFormat.h"

namespace {

// Side of the square world in draw coordinates: the background quad spans 0 to kWorld, and wrapped
// copies sit one kWorld east or west.
constexpr float kWorld = 33554432.0f;
// The style must list exactly this many background image names, indexed by detail level; any other
// count loads no image.
constexpr std::size_t kBackgroundImageCount = 4;
// The colour of the world where no image could be drawn.
constexpr std::array<float, 4> kNightBlue{5.0f / 255.0f, 20.0f / 255.0f, 34.0f / 255.0f, 1.0f};

// Shared by every instance, so a bad background list is logged once per process; exchange returns
// the earlier value, so only the first caller logs.
std::atomic<bool> backgroundListReported{false};

}  // namespace

// Replaces any GL name the tile held with a fresh one and uploads the RGB pixels into it; the
// result is true on every path.
bool WorldTextures::loadTextureToGL(WorldTexture& texture, const WorldTextureImage& image) {
  if (texture.texture != 0) {
    const GLuint old = texture.texture;
    glDeleteTextures(1, &old);
    engineLog(EngineLogModule::Android, "Delete | LoadTextureToGL - WorldTexture : %d",
              static_cast<int>(old));
    texture.texture = 0;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  uploadTexture(name, image.width, image.height, TextureFormat{GL_RGB, GL_RGB, image.pixelType},
                image.pixels.data(), 0, 1, 0, 0);
  texture.texture = name;
  return true;
}

void WorldTextures::deleteTexture(WorldTexture& texture) {
  // A cache emptied away from the GL thread (the renderer's teardown) has no context to
  // delete in; the context's own end frees the names then.
  if (texture.texture != 0 && isGLContextCurrent()) {
    const GLuint name = texture.texture;
    glDeleteTextures(1, &name);
    engineLog(EngineLogModule::Android, "Delete | WorldTexture : %d", static_cast<int>(name));
  }
  texture.texture = 0;
  texture.payload.clear();
  texture.payload.shrink_to_fit();
}

// The size is ignored; marking the mode changed makes selectMode delete and reload the background
// image while keeping cached tiles.
void WorldTextures::setViewSize(uint32_t /*width*/, uint32_t /*height*/, float minimumDrawZoom) {
  viewSizeKnown_ = true;
  modeChanged_ = true;
  selectMode(true, false);
  minimumDrawZoom_ = minimumDrawZoom;
}

// Does nothing unless modeChanged_ is set. Pending requests and the visible set are dropped so the
// next drawPass rebuilds them.
void WorldTextures::selectMode(bool deleteBackgroundImage, bool deleteTextures) {
  if (!modeChanged_) {
    return;
  }
  if (deleteBackgroundImage && bigBackupTexture_ != 0) {
    const GLuint name = bigBackupTexture_;
    glDeleteTextures(1, &name);
    engineLog(EngineLogModule::Android, "Delete | BigBackupTexture : %d", static_cast<int>(name));
    bigBackupTexture_ = 0;
  }
  clearRequests();
  visibleSet_.clear();
  if (deleteTextures) {
    cache_.clear();
  }
  engineLog(EngineLogModule::MapRenderer,
            mode_ == WorldTextureMode::HighRes ? "HighRes mode" : "LowRes mode");
  loadBackgroundTextures(deleteBackgroundImage);
  modeChanged_ = false;
}

// With load false only the style's list is checked; tileMinZoom_ is reset even when the list has
// the wrong size.
void WorldTextures::loadBackgroundTextures(bool load) {
  levelMode_ = mode_;
  StyleCollection* style = style_ != nullptr ? style_->load() : nullptr;
  const std::shared_ptr<const StyleContent> content = style != nullptr ? style->snapshot() : nullptr;
  const std::vector<std::string> names =
      content != nullptr ? content->world.backgroundTextures : std::vector<std::string>{};
  if (names.size() == kBackgroundImageCount) {
    if (load) {
      // A non-null content means style was non-null, so this call is reached only with a loaded
      // style.
      const uint32_t detail = style->detailLevel();
      // An out-of-range detail level falls back to the first image, e.g. detail 7 uses names[0].
      const std::string& name = names[detail < kBackgroundImageCount ? detail : 0];
      const std::string folder = backgroundImageFolder();
      engineLog(EngineLogModule::MapRenderer, "Texture : %s%s", folder.c_str(), name.c_str());
      // Zeroed first so a failed load leaves 0, which drawQuad paints as flat night blue.
      bigBackupTexture_ = 0;
      // The style names the image; it is read only from inside the style's folder.
      std::string path;
      if (resolveInFolder(folder, name, path) != FolderEntry::Inside ||
          !loadTextureIdFromPng(bigBackupTexture_, path)) {
        engineLog(EngineLogModule::MapRenderer, "could not find %s%s", folder.c_str(),
                  name.c_str());
      }
    }
  } else if (!backgroundListReported.exchange(true)) {
    engineLog(EngineLogModule::Styler,
              "Initialization error : m_WorldBackgroundTextures.size() = %ld",
              static_cast<long>(names.size()));
  }
  tileMinZoom_ = kTileMinZoom;
}

// Repaints each cached tile from its payload in the current world colours. Each entry is held
// between acquire and release while it is rebuilt. A tile whose paint fails keeps texture 0, and
// drawTiles skips it.
void WorldTextures::applyStyle(bool deleteOld) {
  const std::array<uint32_t, 4> colours = worldColours();
  for (const WorldTextureKey& key : cache_.keys()) {
    WorldTexture* texture = cache_.acquire(key);
    if (texture == nullptr) {
      continue;
    }
    if (deleteOld && texture->texture != 0) {
      const GLuint old = texture->texture;
      glDeleteTextures(1, &old);
    }
    texture->texture = 0;
    WorldTextureImage image;
    image.colours = colours;
    if (paintWorldTexturePayload(texture->payload, colours, image.pixels)) {
      loadTextureToGL(*texture, image);
    }
    cache_.release(key);
  }
}

// Draws one axis-aligned quad as a two-triangle strip. Texture 0 means no image, so the quad is
// filled with kNightBlue with texture coordinates off, and the colour and array state are put back
// afterwards. Blending is enabled on return whatever blend asked for.
void WorldTextures::drawQuad(uint32_t texture, const std::array<float, 4>& rectangle, bool blend) {
  if (blend) {
    glEnable(GL_BLEND);
    // Colour blends by source alpha while destination alpha adds the source's in full.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  } else {
    glDisable(GL_BLEND);
  }
  const auto [x0, y0, x1, y1] = rectangle;
  // Corner order matches kTextureCorners, so (x0, y1) samples (0, 1) and (x0, y0) samples (0, 0).
  const float positions[8] = {x0, y1, x1, y1, x0, y0, x1, y0};
  static const float kTextureCorners[8] = {0, 1, 1, 1, 0, 0, 1, 0};
  ShaderLibrary& library = ShaderLibrary::instance();
  library.useProgram(FixedPipeline);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientColorArray, 0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
  if (texture != 0) {
    library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, texture);
    library.setClientState(kClientTexCoordArray, 1);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, kTextureCorners);
    library.prepareDraw();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  } else {
    const std::array<float, 4> previous = library.colour();
    library.setColor(kNightBlue[0], kNightBlue[1], kNightBlue[2], kNightBlue[3]);
    library.setClientState(kClientTexCoordArray, 0);
    library.prepareDraw();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    library.setClientState(kClientTexCoordArray, 1);
    library.setColor(previous[0], previous[1], previous[2], previous[3]);
  }
  glEnable(GL_BLEND);
}

bool WorldTextures::drawPass(const WorldTextureBox& box) {
  // Returns false without drawing until a view size is set, or below the minimum draw zoom.
  if (!viewSizeKnown_ || currentZoom_ < minimumDrawZoom_) {
    return false;
  }
  selectMode(false, false);
  // Below tileMinZoom_ only the background is drawn: no tiles, requests or cache upkeep.
  if (currentZoom_ < tileMinZoom_) {
    // The world repeats east and west of itself at the zooms that show more than it.
    for (const float shift : {-kWorld, 0.0f, kWorld}) {
      drawQuad(bigBackupTexture_, {shift, 0.0f, shift + kWorld, kWorld}, true);
    }
    return true;
  }
  drawQuad(bigBackupTexture_, {0.0f, 0.0f, kWorld, kWorld}, true);
  drawTiles(box);
  // The coarser tile is loaded too, for zooming out.
  for (const WorldTextureKey& key : visibleSet_) {
    // A tile at layer 0 or below has no parent, so the key itself is requested if missing.
    const WorldTextureKey coarser = key.layer <= 0 ? key : key.parent();
    if (!cache_.contains(coarser)) {
      addRequest(coarser);
    }
  }
  // Visible keys are touched after requests are queued and before trim runs.
  for (const WorldTextureKey& key : visibleSet_) {
    cache_.touch(key);
  }
  cache_.trim();
  return true;
}

void WorldTextures::drawTiles(const WorldTextureBox& box) {
  const std::vector<WorldTextureKey> keys = cache_.keys();
  // Layers are drawn from the lowest up, so tiles of a later layer lie on top of earlier ones.
  for (int32_t layer = kWorldTextureFirstLayer; layer < maxLevel_; ++layer) {
    const auto side = static_cast<float>(worldTextureTileSide(layer));
    const int32_t perSide = worldTextureTilesPerSide(layer);
    for (const WorldTextureKey& key : keys) {
      if (key.layer != layer) {
        continue;
      }
      const WorldTexture* texture = cache_.find(key);
      if (texture == nullptr || texture->texture == 0) {
        continue;
      }
      // Columns and rows count from 1, so column 1 starts at x 0.
      float x0 = side * static_cast<float>(key.column - 1);
      const float y0 = side * static_cast<float>(key.row - 1);
      float shift = 0.0f;
      // Each tile is drawn once, moved into the repeated world on the side the view reaches. E.g.
      // with 8 tiles per side and the view west of 0, column 6 (above 4) shifts one world west.
      if (box.minX < 0.0f && key.column > perSide / 2) {
        shift = -kWorld;
      } else if (box.maxX > kWorld && key.column < perSide / 2) {
        shift = kWorld;
      }
      x0 += shift;
      drawQuad(texture->texture, {x0, y0, x0 + side, y0 + side}, false);
    }
  }
}
