#include "shared/vxcc/overlays/CustomIconStore.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "shared/vxcc/interface/state/GLObjectList.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/style/gl/GLContextCurrent.h"
#include "shared/vxcc/style/gl/TextureImage.h"

namespace {

// Textures are made only with sides that are powers of two, and none this large exists.
constexpr uint32_t kLargestSide = 1u << 14;

bool usableSide(uint32_t side) {
  return side > 0 && side <= kLargestSide && (side & (side - 1)) == 0;
}

}  // namespace

bool CustomIconStore::storeIcon(uint32_t id, const uint8_t* pixels, uint32_t width,
                                uint32_t height, TextureRecord& texture) {
  // Sides checked before the copy, so a bad size never copies the host's buffer.
  if (pixels == nullptr || !usableSide(width) || !usableSide(height)) {
    return false;
  }
  DecodedImage image;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.bitsPerPixel = 32;
  image.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  TextureRecord record;
  if (!createTextureFromImage(image, record, true, false, true)) {
    return false;
  }
  texture = record;
  textures[id] = record;
  images[id] = std::move(image);
  return true;
}

void CustomIconStore::releaseTexture(uint32_t name, uint32_t id) {
  const auto entry = std::find_if(textures.begin(), textures.end(), [name](const auto& stored) {
    return stored.second.name == name;
  });
  if (entry != textures.end()) {
    textures.erase(entry);
  }
  if (name != 0) {
    // The host deletes places on its own thread; the GL thread deletes the texture then.
    if (isGLContextCurrent()) {
      glDeleteTextures(1, &name);
    } else if (GLObjectList* list = VXEngineState::instance().glObjects) {
      list->queueTexture(name);
    }
  }
  images.erase(id);
}
