// Taps on the layer's places and on the map's own places under them.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <utility>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/overlays/places/MapPlaceSearch.h"
#include "shared/vxcc/overlays/places/OwnImageAnchor.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

namespace {

// Below this zoom the whole view is searched and the place must lie this near the tap.
constexpr float kNearSearchZoom = 16.0f;
constexpr double kInViewTapPoints = 25.0;

// A pixel coordinate as an integer, when it is one a screen can have: hostile positions and
// taps saturate far beyond any screen, where a saturated place and a saturated tap would
// otherwise meet.
bool screenPixel(double value, int64_t& out) {
  constexpr double kLimit = 1 << 30;
  if (!std::isfinite(value) || std::fabs(value) >= kLimit) {
    return false;
  }
  out = static_cast<int64_t>(value);
  return true;
}

// The drawn size and anchor of a place's picture in pixels.
struct PictureExtent {
  int64_t width = 0;
  int64_t height = 0;
  int64_t anchorX = 0;
  int64_t anchorY = 0;
};

// The image drawn `textureWidth` × density pixels, its anchor moved with it.
PictureExtent ownImageExtent(const VXCustomPOIInfo& place, float density,
                             const CustomIconStore& icons) {
  const double width = static_cast<double>(place.textureWidth) * density;
  const double height = static_cast<double>(place.textureHeight) * density;
  const vec2<double> anchor =
      drawnOwnImageAnchor(place.anchorX, place.anchorY, width, height,
                          icons.textureNamed(static_cast<uint32_t>(place.id), place.texture));
  return {saturatingTruncate(width), saturatingTruncate(height), saturatingTruncate(anchor.x),
          saturatingTruncate(anchor.y)};
}

// The style's current icons, read once per tap rather than once per place.
class StyleIcons {
 public:
  explicit StyleIcons(const StyleCollection* style)
      : style_(style), content_(style != nullptr ? style->snapshot() : nullptr) {
    if (style_ != nullptr) {
      density_ = style_->displayDensity();
    }
  }

  // The icon as the annotation pass draws it: the style's size, the anchor moved from the
  // record's icon size to it. Nothing drawn, nothing to tap: an empty extent.
  PictureExtent extentOf(const VXCustomPOIInfo& place) const {
    const int32_t code = place.useAlternateIcon ? place.alternateIconCode : place.iconCode;
    if (content_ == nullptr || code < 0 || code > 0xFFFF) {
      return {};
    }
    const auto found = content_->customTextures.find(static_cast<uint16_t>(code));
    if (found == content_->customTextures.end() || found->second == nullptr) {
      return {};
    }
    PictureExtent extent{found->second->widthFor(density_), found->second->heightFor(density_), 0,
                         0};
    if (place.iconWidth > 0) {
      extent.anchorX = static_cast<int64_t>(place.anchorX) * extent.width / place.iconWidth;
    }
    if (place.iconHeight > 0) {
      extent.anchorY = static_cast<int64_t>(place.anchorY) * extent.height / place.iconHeight;
    }
    return extent;
  }

  const StyleCollection* style() const { return style_; }

 private:
  const StyleCollection* style_;
  std::shared_ptr<const StyleContent> content_;
  int32_t density_ = 0;
};

std::optional<CustomPoiLayer::ScreenBox> boxOf(const VXCustomPOIInfo& place,
                                               const VXViewState& view, const StyleIcons& icons,
                                               const CustomIconStore& ownIcons) {
  double sx = 0.0;
  double sy = 0.0;
  view.mercatorToScreen(place.x, place.y, sx, sy);
  int64_t px = 0;
  int64_t py = 0;
  if (!std::isfinite(place.x) || !std::isfinite(place.y) || !screenPixel(sx * view.density, px) ||
      !screenPixel(sy * view.density, py)) {
    return std::nullopt;
  }
  const PictureExtent extent =
      place.ownTexture == 1 ? ownImageExtent(place, view.density, ownIcons) : icons.extentOf(place);
  const int64_t halfWidth = extent.width / 2;
  const int64_t halfHeight = extent.height / 2;
  const int64_t cx = px + halfWidth - extent.anchorX;
  const int64_t cy = py + halfHeight - extent.anchorY;
  return CustomPoiLayer::ScreenBox{cx - halfWidth, cy - halfHeight, cx + halfWidth,
                                   cy + halfHeight};
}

// Screen points to Mercator on the flat map: the exact inverse of the view's own
// mercatorToScreen, kept in double so that a tap lands on the unit the host measured from,
// not on the float grid of the unprojection matrices.
bool screenToMap(const VXViewState& view, double screenX, double screenY, double& x, double& y) {
  if (!(view.scale > 0.0f) || !std::isfinite(view.scale) || !(view.density > 0.0f)) {
    return false;
  }
  const double u = screenX - static_cast<float>(view.viewportWidth) / view.density * 0.5f;
  const double v = screenY - static_cast<float>(view.viewportHeight) / view.density * 0.5f;
  const float angle = view.angle * std::numbers::pi_v<float> / 180.0f;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  x = view.centerX + (u * c - v * s) / view.scale;
  y = view.centerY + (u * s + v * c) / view.scale;
  return std::isfinite(x) && std::isfinite(y);
}

// The view's box: the screen's corners on the ground.
MercatorBox viewBoxOf(const VXViewState& view) {
  MercatorBox box;
  const double width = view.viewportWidth / view.density;
  const double height = view.viewportHeight / view.density;
  const double corners[4][2] = {{0.0, 0.0}, {width, 0.0}, {width, height}, {0.0, height}};
  for (const auto& corner : corners) {
    double x = 0.0;
    double y = 0.0;
    if (!screenToMap(view, corner[0], corner[1], x, y)) {
      return {};
    }
    box.minX = std::min(box.minX, saturatingTruncate(std::floor(x)));
    box.minY = std::min(box.minY, saturatingTruncate(std::floor(y)));
    box.maxX = std::max(box.maxX, saturatingTruncate(std::ceil(x)));
    box.maxY = std::max(box.maxY, saturatingTruncate(std::ceil(y)));
  }
  return box;
}

}  // namespace

std::optional<CustomPoiLayer::ScreenBox> CustomPoiLayer::screenBox(const VXCustomPOIInfo& place,
                                                                   const VXViewState& view) const {
  const StyleIcons icons(currentStyle());
  std::lock_guard lock(placeLock_);
  if (icons.style() == nullptr) {
    return boxOf(place, view, icons, iconStore_);
  }
  std::lock_guard styleLock(icons.style()->styleMutex());
  return boxOf(place, view, icons, iconStore_);
}

bool CustomPoiLayer::getCustomPOI(const VXViewState& view, double screenX, double screenY,
                                  double radius, VXCustomPOIInfo& out) const {
  const double tapX = screenX * view.density;
  const double tapY = screenY * view.density;
  int64_t pixelX = 0;
  int64_t pixelY = 0;
  if (!screenPixel(tapX, pixelX) || !screenPixel(tapY, pixelY)) {
    return false;
  }
  const StyleIcons icons(currentStyle());
  std::lock_guard lock(placeLock_);
  std::unique_lock<std::mutex> styleLock;
  if (icons.style() != nullptr) {
    styleLock = std::unique_lock(icons.style()->styleMutex());
  }
  const VXCustomPOIInfo* nearest = nullptr;
  double nearestDistance = std::numeric_limits<double>::infinity();
  for (const auto& entry : places_) {
    const std::optional<ScreenBox> box = boxOf(entry.second, view, icons, iconStore_);
    if (!box || pixelX < box->left || pixelX > box->right || pixelY < box->top ||
        pixelY > box->bottom) {
      continue;
    }
    const auto centreX = static_cast<double>((box->left + box->right) / 2);
    const auto centreY = static_cast<double>((box->top + box->bottom) / 2);
    const double distance = std::hypot(tapX - centreX, tapY - centreY);
    if (distance < nearestDistance) {
      nearest = &entry.second;
      nearestDistance = distance;
    }
  }
  // A radius that is not a number accepts nothing.
  if (nearest == nullptr || !(nearestDistance <= radius * view.density)) {
    return false;
  }
  out = *nearest;
  return true;
}

bool CustomPoiLayer::getPOIAt(const VXViewState& view, double screenX, double screenY,
                              VXMapPOIInfo& out) const {
  if (mapAccess_ == nullptr || !std::isfinite(screenX) || !std::isfinite(screenY)) {
    return false;
  }
  // No place lock: the search reads no custom place, and the label job takes the place lock
  // while it holds the very place tiles the search locks, so holding it here could deadlock.
  double x = 0.0;
  double y = 0.0;
  if (!screenToMap(view, screenX, screenY, x, y)) {
    return false;
  }
  MapPlaceSearch search(*mapAccess_, placeTiles_.load(), currentStyle(), view, viewBoxOf(view));
  if (view.zoom >= kNearSearchZoom) {
    return search.findMapPOINear(x, y, out);
  }
  // Texts the found place has none of stay as the caller had them.
  VXMapPOIInfo found = out;
  if (!search.findMapPOIInView(x, y, found)) {
    return false;
  }
  double placeX = 0.0;
  double placeY = 0.0;
  view.mercatorToScreen(found.mercatorX, found.mercatorY, placeX, placeY);
  if (!(std::hypot(placeX - screenX, placeY - screenY) <= kInViewTapPoints)) {
    return false;
  }
  out = std::move(found);
  return true;
}
