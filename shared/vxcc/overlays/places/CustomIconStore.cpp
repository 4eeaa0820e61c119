#include "shared/vxcc/overlays/places/CustomIconStore.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/style/gl/GLContextCurrent.h"
#include "shared/vxcc/style/gl/GLDriverInfo.h"
#include "shared/vxcc/style/gl/TextureImage.h"

namespace {

// Textures are made only with sides that are powers of two, and none this large exists.
constexpr int64_t kLargestSide = int64_t{1} << 14;

bool usableSide(int64_t side, int64_t driverLimit) {
  return side > 0 && side <= kLargestSide && (driverLimit <= 0 || side <= driverLimit) &&
         (side & (side - 1)) == 0;
}

}  // namespace

bool CustomIconStore::uploadPixels(uint32_t id, const uint8_t* pixels, int64_t width,
                                   int64_t height, OwnIcon& out) {
  // Sides checked before the copy, so a bad size never copies the host's buffer; without a
  // context no texture can be made.
  if (pixels == nullptr || !isGLContextCurrent()) {
    return false;
  }
  const int64_t driverLimit = GLDriverInfo::real().maxTextureSize();
  if (!usableSide(width, driverLimit) || !usableSide(height, driverLimit)) {
    return false;
  }
  DecodedImage image;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.bitsPerPixel = 32;
  image.pixels.assign(pixels, pixels + static_cast<std::size_t>(width * height * 4));
  return uploadImage(id, std::move(image), out);
}

bool CustomIconStore::uploadImage(uint32_t id, DecodedImage image, OwnIcon& out) {
  if (!isGLContextCurrent()) {
    return false;
  }
  const int64_t driverLimit = GLDriverInfo::real().maxTextureSize();
  if (!usableSide(image.width, driverLimit) || !usableSide(image.height, driverLimit)) {
    return false;
  }
  TextureRecord record;
  if (!createTextureFromImage(image, record, true, false, true) || record.name == 0) {
    return false;
  }
  out.id = id;
  out.texture = record;
  out.image = std::move(image);
  return true;
}

void CustomIconStore::deleteTexture(uint32_t name) {
  // The host deletes places on its own thread and the animation timer on its own; the GL
  // thread deletes the texture at its next frame then.
  deleteTextureOnGLThread(name);
}

bool CustomIconStore::storeIcon(uint32_t id, const uint8_t* pixels, uint32_t width, uint32_t height,
                                TextureRecord& texture) {
  OwnIcon icon;
  if (!uploadPixels(id, pixels, width, height, icon)) {
    return false;
  }
  texture = icon.texture;
  textures[id] = icon.texture;
  images[id] = std::move(icon.image);
  return true;
}

bool CustomIconStore::releaseTexture(uint32_t name) {
  const auto entry = std::find_if(textures.begin(), textures.end(), [name](const auto& stored) {
    return stored.second.name == name;
  });
  if (entry == textures.end()) {
    return false;
  }
  images.erase(entry->first);
  textures.erase(entry);
  deleteTexture(name);
  return true;
}

void CustomIconStore::releaseAll() {
  for (const auto& entry : textures) {
    deleteTexture(entry.second.name);
  }
  textures.clear();
  images.clear();
}

const TextureRecord* CustomIconStore::textureNamed(uint32_t id, uint32_t name) const {
  if (name == 0) {
    return nullptr;
  }
  const auto own = textures.find(id);
  if (own != textures.end() && own->second.name == name) {
    return &own->second;
  }
  const auto entry = std::find_if(textures.begin(), textures.end(), [name](const auto& stored) {
    return stored.second.name == name;
  });
  return entry != textures.end() ? &entry->second : nullptr;
}
