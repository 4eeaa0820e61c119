// The places' own textures: made from the host's pixels or PNG files on the GL thread
// outside the place lock, kept and released under it. One rule holds on every path: a
// texture goes only when no place shows it and only when the layer made it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/style/gl/PngReader.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A folder, a device or a pipe in the host's path is no icon.
std::unique_ptr<std::FILE, FileCloser> openRegularFile(const std::string& path) {
  return std::unique_ptr<std::FILE, FileCloser>(openRegularFileForReading(path));
}

}  // namespace

bool CustomPoiLayer::setIconFromArray(int32_t id, const uint8_t* pixels, int32_t width,
                                      int32_t height, OwnIcon& out) {
  return CustomIconStore::uploadPixels(static_cast<uint32_t>(id), pixels, width, height, out);
}

bool CustomPoiLayer::setIconFromFile(int32_t id, const std::string& path, OwnIcon& out) {
  const auto file = openRegularFile(path);
  DecodedImage image;
  if (file == nullptr || !loadPNG(file.get(), image)) {
    return false;
  }
  image.path = path;
  return CustomIconStore::uploadImage(static_cast<uint32_t>(id), std::move(image), out);
}

uint32_t CustomPoiLayer::pointsOf(int32_t pixels) const {
  float scale = viewState_ != nullptr ? viewState_->screenScale : 1.0f;
  if (!std::isfinite(scale) || scale <= 0.0f) {
    scale = 1.0f;
  }
  return static_cast<uint32_t>(static_cast<double>(std::max(0, pixels)) / scale);
}

void CustomPoiLayer::releaseOwnTexture(const VXCustomPOIInfo& place) {
  if (place.ownTexture != 1) {
    return;
  }
  const bool stillShown = std::any_of(places_.begin(), places_.end(), [&](const auto& entry) {
    return entry.second.ownTexture == 1 && entry.second.texture == place.texture;
  });
  if (!stillShown) {
    // A texture the host named (a style's, say) is in no entry and stays.
    iconStore_.releaseTexture(place.texture);
  }
}

void CustomPoiLayer::keepIcon(OwnIcon icon) {
  uint32_t key = icon.id;
  TextureRecord texture = icon.texture;
  DecodedImage image = std::move(icon.image);
  // Each pass leaves a key naming the texture its place shows, and such a key is never
  // taken again, so the walk ends.
  for (;;) {
    const auto [entry, added] = iconStore_.textures.try_emplace(key, texture);
    DecodedImage& keptImage = iconStore_.images[key];
    std::swap(keptImage, image);
    if (added) {
      return;
    }
    std::swap(entry->second, texture);
    // The key's former texture: another place may show it still (the host named it in that
    // place's record); its entry moves under that place's id.
    const auto shower = std::find_if(places_.begin(), places_.end(), [&](const auto& place) {
      return place.second.ownTexture == 1 && place.second.texture == texture.name;
    });
    if (shower == places_.end()) {
      CustomIconStore::deleteTexture(texture.name);
      return;
    }
    key = shower->first;
  }
}

bool CustomPoiLayer::addOwnIconPOI(VXCustomPOIInfo& place, OwnIcon icon) {
  std::lock_guard lock(placeLock_);
  if (places_.count(static_cast<uint32_t>(place.id)) != 0 || arrivalRuns(place.id)) {
    CustomIconStore::deleteTexture(icon.texture.name);
    return false;
  }
  icon.id = static_cast<uint32_t>(place.id);
  place.ownTexture = 1;
  place.texture = icon.texture.name;
  keepIcon(std::move(icon));
  return addLocked(place);
}

bool CustomPoiLayer::updateFromArray(int32_t id, OwnIcon icon, int32_t anchorX, int32_t anchorY) {
  std::lock_guard lock(placeLock_);
  const auto found = places_.find(static_cast<uint32_t>(id));
  if (found == places_.end() || found->second.ownTexture != 1) {
    CustomIconStore::deleteTexture(icon.texture.name);
    return false;
  }
  const VXCustomPOIInfo old = found->second;
  VXCustomPOIInfo& place = found->second;
  place.texture = icon.texture.name;
  place.textureWidth = pointsOf(icon.texture.width);
  place.textureHeight = pointsOf(icon.texture.height);
  place.imagePath.clear();
  place.anchorX = anchorX;
  place.anchorY = anchorY;
  icon.id = static_cast<uint32_t>(id);
  keepIcon(std::move(icon));
  releaseOwnTexture(old);
  VXRedrawFlags::instance().raise();
  return true;
}
