// Changes of the places the layer holds: whole records, positions, and clearing the map.

#include <cmath>
#include <utility>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/items/animation/AnimationController.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"

bool CustomPoiLayer::updateCustomPOIRecord(int32_t id, const VXCustomPOIInfo& place,
                                           std::optional<OwnIcon> icon) {
  std::lock_guard lock(placeLock_);
  const auto found = places_.find(static_cast<uint32_t>(id));
  if (found == places_.end()) {
    if (icon.has_value()) {
      CustomIconStore::deleteTexture(icon->texture.name);
    }
    return false;
  }
  const VXCustomPOIInfo old = std::move(found->second);
  found->second = place;
  // Taps and cluster members report the record's own id: it must name the place it is.
  found->second.id = id;
  if (icon.has_value()) {
    icon->id = static_cast<uint32_t>(id);
    keepIcon(std::move(*icon));
  }
  releaseOwnTexture(old);
  VXRedrawFlags::instance().raise();
  return true;
}

bool CustomPoiLayer::setCustomPOIPosition(int32_t id, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    return false;
  }
  std::lock_guard lock(placeLock_);
  const auto found = places_.find(static_cast<uint32_t>(id));
  if (found == places_.end()) {
    return false;
  }
  found->second.x = x;
  found->second.y = y;
  VXRedrawFlags::instance().raise();
  return true;
}

void CustomPoiLayer::deleteAll() {
  std::lock_guard lock(placeLock_);
  // Animations: a place still arriving would otherwise appear after the map was cleared;
  // each arrival's end then releases its texture.
  if (AnimationController* animations = animations_.load()) {
    animations->stopAllCustomPoiAnimations();
  }
  while (!places_.empty()) {
    const auto first = places_.begin();
    const VXCustomPOIInfo removed = std::move(first->second);
    places_.erase(first);
    releaseOwnTexture(removed);
  }
  VXRedrawFlags::instance().raise();
}
