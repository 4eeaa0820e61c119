/*
 * Keeps the host's custom places in an id-ordered map under placeLock_ and serves adds, deletes,
 * copies, the front flag, and the feeds to clustering and box queries. A drop or pop place is
 * handed to the animation controller. The controller's end later stores it through insertIfAbsent
 * or releases it through discardAnimatedPOI, so its id counts as taken while it arrives. Methods
 * that read both places and incident markers take placeLock_ and incidentLock_ in turn, never
 * together. Adds, deletes and front-flag changes raise the redraw flags.
 */
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/text/GLColorString.h"
#include "shared/vxcc/items/animation/AnimationController.h"
#include "shared/vxcc/overlays/places/AnimatedPlace.h"
#include "shared/vxcc/overlays/clusters/ClusterGrid.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

// Only places of these classes or lower join a cluster.
constexpr int32_t kHighestClusterClass = 3;

// Saturating truncation clamps huge finite coordinates to the int32 range instead of overflowing;
// non-finite ones fail.
bool truncatedPosition(double x, double y, int32_t& outX, int32_t& outY) {
  // A place without a real position stands nowhere on the map.
  if (!std::isfinite(x) || !std::isfinite(y)) {
    return false;
  }
  outX = saturatingTruncate(x);
  outY = saturatingTruncate(y);
  return true;
}

bool inside(const MercatorBox& box, int32_t x, int32_t y) {
  return x >= box.minX && x <= box.maxX && y >= box.minY && y <= box.maxY;
}

// From the anchor to the icon's centre; an anchor right of the middle gives a negative
// offset, and sizes from the host may be far beyond any icon.
int32_t anchorToCentre(uint32_t size, int32_t anchor) {
  // Halving the unsigned size truncates, so size 32 with anchor 24 gives 16 − 24 = −8, and size 33
  // also gives 16 − anchor. The result is computed in 64 bits and clamped, so a size near 2^32
  // with a negative anchor cannot wrap.
  const int64_t offset = static_cast<int64_t>(size / 2) - anchor;
  return static_cast<int32_t>(std::clamp<int64_t>(offset, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Feeds the markers of one map that belong to the grid's layer.
template <typename Map, typename GroupOf>
void feedCandidates(const Map& markers, ClusterGrid& grid, const MercatorBox& box,
                    int32_t zoomLevel, GroupOf groupOf) {
  for (const auto& entry : markers) {
    const VXCustomPOIInfo& place = entry.second;
    int32_t x = 0;
    int32_t y = 0;
    // Skips a place that belongs to another cluster layer, has a class above 3, or shows only from
    // a zoom above the frame's. It also skips one with no finite position inside the box.
    if (place.clusterLayer != grid.layerId() || place.clusterClass > kHighestClusterClass ||
        place.minZoom > zoomLevel || !truncatedPosition(place.x, place.y, x, y) ||
        !inside(box, x, y)) {
      continue;
    }
    grid.addCandidate(x, y, ClusterItem::kCustomPlace, groupOf(place),
                      static_cast<int16_t>(place.clusterClass), "", place.id,
                      anchorToCentre(place.iconWidth, place.anchorX),
                      anchorToCentre(place.iconHeight, place.anchorY));
  }
}

}  // namespace

// The constructor and destructor are private, so layers come only from create and go only through
// release.
CustomPoiLayer* CustomPoiLayer::create(MapAccess* mapAccess, VXViewState* viewState,
                                       StyleCollectionSlot* currentStyle) {
  return new CustomPoiLayer(mapAccess, viewState, currentStyle);
}

void CustomPoiLayer::release(CustomPoiLayer* layer) {
  delete layer;
}

CustomPoiLayer::CustomPoiLayer(MapAccess* mapAccess, VXViewState* viewState,
                               StyleCollectionSlot* currentStyle)
    : mapAccess_(mapAccess), viewState_(viewState), currentStyle_(currentStyle) {}

CustomPoiLayer::~CustomPoiLayer() {
  std::lock_guard lock(placeLock_);
  iconStore_.releaseAll();
}

void CustomPoiLayer::readLabelMetrics(VXCustomPOIInfo& place) const {
  if (place.labelText.empty() || place.labelStyleCode == 0) {
    return;
  }
  const StyleCollection* style = currentStyle();
  if (style == nullptr) {
    return;
  }
  const std::shared_ptr<const StyleContent> content = style->snapshot();
  std::lock_guard styleLock(style->styleMutex());
  // The snapshot is taken before the style mutex is locked. The code is cut to 16 bits, so a code
  // of 65537 looks up entry 1.
  const auto found = content->customTextures.find(static_cast<uint16_t>(place.labelStyleCode));
  if (found == content->customTextures.end() || found->second == nullptr) {
    return;
  }
  const int32_t density = style->displayDensity();
  // Negative sizes from the texture become 0 instead of wrapping to huge unsigned values.
  place.labelIconWidth = static_cast<uint32_t>(std::max(0, found->second->widthFor(density)));
  place.labelIconHeight = static_cast<uint32_t>(std::max(0, found->second->heightFor(density)));
}

bool CustomPoiLayer::addCustomPOI(VXCustomPOIInfo& place) {
  std::lock_guard lock(placeLock_);
  return addLocked(place);
}

bool CustomPoiLayer::addLocked(VXCustomPOIInfo& place) {
  // The check runs before anything is touched, so a false return leaves the caller's record as it
  // came.
  if (places_.count(static_cast<uint32_t>(place.id)) != 0 || arrivalRuns(place.id)) {
    return false;
  }
  // An empty text would keep the colour anyway, only with a complaint in the log.
  if (!place.colorText.empty()) {
    // The colour is parsed into the caller's record itself, so the caller sees the colour and
    // label metrics that were stored.
    GLColor color{place.color.red, place.color.green, place.color.blue, place.color.alpha};
    GLColorString(place.colorText, color);
    place.color = {color.r, color.g, color.b, color.a};
  }
  readLabelMetrics(place);
  VXRedrawFlags::instance().raise();
  // Animations: an arriving place enters the layer when its animation ends.
  AnimationController* animations = animations_.load();
  if (animations != nullptr && (place.animationType == AnimationController::kDropType ||
                                place.animationType == AnimationController::kPopType)) {
    auto arrival = std::make_unique<AnimatedPlace>(place);
    // For a place with its own texture, the arrival keeps a copy of the texture record, preferring
    // the entry under the place's id.
    if (place.ownTexture == 1) {
      if (const TextureRecord* image =
              iconStore_.textureNamed(static_cast<uint32_t>(place.id), place.texture)) {
        arrival->ownImage = *image;
      }
    }
    // If the controller refuses the animation, the place falls through and is stored at once. If
    // it accepts, the place is stored only by insertIfAbsent when the animation ends.
    if (animations->startCustomPoiAnimation(std::move(arrival), place.animationType,
                                            place.animationEasing, place.animationDuration, place.x,
                                            place.y)) {
      return true;
    }
  }
  places_.emplace(static_cast<uint32_t>(place.id), place);
  return true;
}

bool CustomPoiLayer::arrivalRuns(int32_t id) const {
  AnimationController* animations = animations_.load();
  return animations != nullptr && animations->customPoiAnimationRuns(id);
}

bool CustomPoiLayer::holdsOrAwaits(int32_t id) const {
  std::lock_guard lock(placeLock_);
  return places_.count(static_cast<uint32_t>(id)) != 0 || arrivalRuns(id);
}

bool CustomPoiLayer::insertIfAbsent(const VXCustomPOIInfo& place) {
  std::lock_guard lock(placeLock_);
  return places_.emplace(static_cast<uint32_t>(place.id), place).second;
}

void CustomPoiLayer::discardAnimatedPOI(const VXCustomPOIInfo& place) {
  std::lock_guard lock(placeLock_);
  releaseOwnTexture(place);
}

void CustomPoiLayer::deleteCustomPOI(int32_t id) {
  std::lock_guard lock(placeLock_);
  const auto found = places_.find(static_cast<uint32_t>(id));
  if (found == places_.end()) {
    // Animations: a place deleted while it arrives is never shown.
    AnimationController* animations = animations_.load();
    if (animations != nullptr && animations->stopCustomPoiAnimation(id)) {
      VXRedrawFlags::instance().raise();
    }
    return;
  }
  // The record is moved out and erased before its texture is released, so releaseOwnTexture no
  // longer finds it among the stored places.
  const VXCustomPOIInfo removed = std::move(found->second);
  places_.erase(found);
  releaseOwnTexture(removed);
  VXRedrawFlags::instance().raise();
}

bool CustomPoiLayer::copyCustomPOI(int32_t id, VXCustomPOIInfo& out) const {
  std::lock_guard lock(placeLock_);
  const auto found = places_.find(static_cast<uint32_t>(id));
  if (found == places_.end()) {
    return false;
  }
  out = found->second;
  return true;
}

bool CustomPoiLayer::bringToFront(int32_t id, bool front) {
  std::lock_guard lock(placeLock_);
  const auto found = places_.find(static_cast<uint32_t>(id));
  if (found == places_.end()) {
    return false;
  }
  // Only one place is in front at a time; a false `front` leaves none in front.
  for (auto& entry : places_) {
    entry.second.inFront = false;
  }
  found->second.inFront = front;
  VXRedrawFlags::instance().raise();
  return true;
}

// The inner scope releases the place lock before the incident lock is taken, so the two are never
// held together.
void CustomPoiLayer::collectClusterLayerIds(std::set<int32_t>& out) const {
  {
    std::lock_guard lock(placeLock_);
    for (const auto& entry : places_) {
      out.insert(entry.second.clusterLayer);
    }
  }
  std::lock_guard lock(incidentLock_);
  for (const auto& entry : incidentMarkers_) {
    out.insert(entry.second.clusterLayer);
  }
}

void CustomPoiLayer::addClusterCandidates(ClusterGrid& grid, const MercatorBox& box,
                                          int32_t zoomLevel) const {
  {
    std::lock_guard lock(placeLock_);
    // A custom place is its own group, so two places on one spot stay two members.
    feedCandidates(places_, grid, box, zoomLevel,
                   [](const VXCustomPOIInfo& place) { return place.id; });
  }
  // Incident markers join only while incident clustering is on, grouped by their cluster group so
  // that markers of one group can merge.
  if (!incidentClustering()) {
    return;
  }
  std::lock_guard lock(incidentLock_);
  feedCandidates(incidentMarkers_, grid, box, zoomLevel,
                 [](const VXCustomPOIInfo& marker) { return marker.clusterGroup; });
}

void CustomPoiLayer::customPOIPositionsInBox(const MercatorBox& box,
                                             std::vector<std::pair<double, double>>& out) const {
  std::lock_guard lock(placeLock_);
  for (const auto& entry : places_) {
    int32_t x = 0;
    int32_t y = 0;
    // The box test uses truncated coordinates but the stored doubles are appended, so a place at x
    // 10.9 passes a box ending at 10.
    if (truncatedPosition(entry.second.x, entry.second.y, x, y) && inside(box, x, y)) {
      out.emplace_back(entry.second.x, entry.second.y);
    }
  }
}
