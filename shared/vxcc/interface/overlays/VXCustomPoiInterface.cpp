/*
 * Flat-interface functions that build custom place records for the engine's custom place layer,
 * and that look up style categories, clusters and tapped places. Each entry writes its API line
 * first, then reaches the layer through livePlaces, which answers null until the engine state is
 * initialised. The style-icon adders fill the first half of a VXCustomPOIInfo themselves. They
 * pass it with a second half to addStyleIconPlace, which reads the icon's anchor and size from the
 * current style under its mutex before calling addCustomPOI. The own-texture paths first make an
 * OwnIcon from pixels or a file, then move it into the layer together with the record.
 */
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/overlays/routes/RouteLayer.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

// Place categories live in the style's codes below 500, at the zoom custom places use.
constexpr uint16_t kPlaceCodeCount = 500;
constexpr uint16_t kPlaceZoom = 18;
// VX_GetPOIDataMap subtracts this from a category's first icon code, but only when that code is
// above it.
constexpr int32_t kTextureOffset = 1000;
// The texture of a category whose record draws no icon.
constexpr int32_t kNoIconTexture = 210;

}  // namespace

// Adding, changing and deleting custom places.

namespace {

// Custom places are looked up in the style at this zoom.
constexpr uint16_t kCustomPlaceZoom = 18;
// Minimum zoom given to search result pins and to VX_AddCustomIconExt places.
constexpr int kStyleIconMinZoom = 4;
// Places that never join a cluster.
constexpr int kUnclusteredClass = 4;
// Icon width and height recorded for places made from host pixels, whatever the pixel size.
constexpr uint32_t kStyleIconSize = 32;
// The route's start and destination flags.
constexpr int kRouteStartId = 0;
constexpr int kRouteDestinationId = 1;

// A search result's pin by kind.
struct SearchResultPin {
  // Copied to the record's clusterClass and also written back to the caller of
  // VX_AddSearchResultPOI.
  int clusterClass;
  // Copied to noCategoryIcon; in the table only kind 4 sets it.
  int noCategoryIcon;
  int alternateIconCode;
  // The style custom-texture code that addStyleIconPlace looks up for anchor and size;
  // alternateIconCode is only stored.
  int iconCode;
};
// Indexed directly by kind, so VX_AddSearchResultPOI refuses any kind outside 0 to 5 before
// reading it.
constexpr SearchResultPin kSearchResultPins[] = {
    {2, 0, 43, 31}, {3, 0, 43, 31}, {3, 0, 41, 30},
    {2, 0, 86, 83}, {1, 1, 40, 29}, {2, 0, 101, 100},
};
// Kind 2 takes the style's colour of recent search results; kind 3 shows one category's
// results with another's icon.
constexpr int kStyleColourKind = 2;
constexpr int kRenamedCategoryKind = 3;
// Applies only to kind 3, and only when the category's first icon code equals this value.
constexpr int kRenamedCategoryFrom = 1233;
constexpr int kRenamedCategoryTo = 1053;

// The layer pointer is answered only after initialisation; even then it may be null, and every
// caller treats both cases alike.
CustomPoiLayer* livePlaces() {
  VXEngineState& state = VXEngineState::instance();
  return state.initialized.load() ? state.customPoiLayer : nullptr;
}

// Rejects NaN and infinities before any style lookup or texture is made.
bool finitePosition(double x, double y) {
  return std::isfinite(x) && std::isfinite(y);
}

// The record's fields from `ownTexture` to the end.
void copySecondHalf(const VXCustomPOIInfo& from, VXCustomPOIInfo& to) {
  // Every field from ownTexture on is overwritten by the host's values, while the first half set
  // earlier (position, id, codes, anchor, size, flags) is kept.
  to.ownTexture = from.ownTexture;
  to.clusterGroup = from.clusterGroup;
  to.animationType = from.animationType;
  to.animationEasing = from.animationEasing;
  to.animationDuration = from.animationDuration;
  to.extraText = from.extraText;
  to.imagePath = from.imagePath;
  to.texture = from.texture;
  to.textureWidth = from.textureWidth;
  to.textureHeight = from.textureHeight;
  to.clusterLayer = from.clusterLayer;
  to.labelText = from.labelText;
  to.labelColor = from.labelColor;
  to.labelOutlineColor = from.labelOutlineColor;
  to.labelStyleCode = from.labelStyleCode;
  to.labelIconWidth = from.labelIconWidth;
  to.labelIconHeight = from.labelIconHeight;
  to.auxValue1 = from.auxValue1;
  to.auxValue2 = from.auxValue2;
  to.auxFlag = from.auxFlag;
}

// Answers 0 when the density has no entry; e.g. centersX holding only {2: 16} gives anchor 0 at
// density 3.
int32_t valueFor(const std::map<int32_t, int32_t>& byDensity, int32_t density) {
  const auto found = byDensity.find(density);
  return found != byDensity.end() ? found->second : 0;
}

// Completes a place drawn with the custom texture of its `iconCode` and adds it: anchor and
// size from that texture, the second half from the host. True when stored or set arriving;
// false, adding nothing, when the style lacks the texture.
bool addStyleIconPlace(CustomPoiLayer& layer, VXCustomPOIInfo& place,
                       const VXCustomPOIInfo& secondHalf) {
  if (!finitePosition(place.x, place.y)) {
    return false;
  }
  // Without a style there is no texture to size the icon from, so nothing is added.
  const StyleCollection* style = layer.currentStyle();
  if (style == nullptr) {
    return false;
  }
  {
    // The snapshot keeps the content alive during the lookup; the scope ends before addCustomPOI,
    // so the style mutex is not held while the layer stores the place.
    const std::shared_ptr<const StyleContent> content = style->snapshot();
    std::lock_guard styleLock(style->styleMutex());
    // The code is converted to 16 bits, so larger values wrap; e.g. 65536 looks up code 0.
    const auto found = content->customTextures.find(static_cast<uint16_t>(place.iconCode));
    if (found == content->customTextures.end() || found->second == nullptr) {
      return false;
    }
    const IconStyle& icon = *found->second;
    const int32_t density = style->displayDensity();
    place.anchorX = valueFor(icon.centersX, density);
    place.anchorY = valueFor(icon.centersY, density);
    // Negative sizes from the style become 0 before the unsigned cast instead of wrapping to a
    // huge value.
    place.iconWidth = static_cast<uint32_t>(std::max(0, icon.widthFor(density)));
    place.iconHeight = static_cast<uint32_t>(std::max(0, icon.heightFor(density)));
  }
  // Start and destination flags take the route layer's value from the style as minimum zoom,
  // overriding the caller's minZoom.
  if (place.id == kRouteStartId || place.id == kRouteDestinationId) {
    place.minZoom = RouteLayer::customPoiStyleValue(style);
  }
  // Both flags are reset for every style-icon place, so a new place never starts in front.
  place.useAlternateIcon = false;
  place.inFront = false;
  copySecondHalf(secondHalf, place);
  return layer.addCustomPOI(place);
}

}  // namespace

void VX_AddCustomPOI(int id, double x, double y, int iconCode, int categoryCode,
                     int alternateIconCode, const char* colorText, int noCategoryIcon,
                     int clusterClass, int minZoom, const VXCustomPOIInfo& secondHalf) {
  vxApiLog("VX_AddCustomPOI");
  CustomPoiLayer* layer = livePlaces();
  if (layer == nullptr) {
    return;
  }
  VXCustomPOIInfo place;
  place.x = x;
  place.y = y;
  place.id = id;
  place.iconCode = iconCode;
  place.categoryCode = categoryCode;
  place.alternateIconCode = alternateIconCode;
  place.noCategoryIcon = noCategoryIcon;
  place.clusterClass = clusterClass;
  place.minZoom = minZoom;
  // A null colour pointer is stored as empty text rather than read.
  place.colorText = colorText != nullptr ? colorText : "";
  addStyleIconPlace(*layer, place, secondHalf);
}

int VX_AddSearchResultPOI(int kind, int categoryId, double x, double y, int id, int* clusterClass) {
  vxApiLog("VX_AddSearchResultPOI %d %d %g %g %d", kind, categoryId, x, y, id);
  CustomPoiLayer* layer = livePlaces();
  // Kind is checked against the table's size before it is used as an index.
  if (layer == nullptr || kind < 0 || kind >= static_cast<int>(std::size(kSearchResultPins))) {
    return 0;
  }
  const StyleCollection* style = layer->currentStyle();
  if (style == nullptr) {
    return 0;
  }
  const auto category = style->findStyle(StyleCollection::StyleMap::Styles,
                                         static_cast<uint16_t>(categoryId), kCustomPlaceZoom);
  // A missing record, one without the icon flag or one with no icon codes answers 0 before
  // clusterClass is written.
  if (category == nullptr || !category->iconFlag || category->iconCodes.empty()) {
    return 0;
  }
  const SearchResultPin& pin = kSearchResultPins[kind];
  VXCustomPOIInfo place;
  place.x = x;
  place.y = y;
  place.id = id;
  place.iconCode = pin.iconCode;
  place.categoryCode = category->iconCodes.front();
  // E.g. kind 3 on a category whose first icon code is 1233 stores 1053; any other kind keeps
  // 1233.
  if (kind == kRenamedCategoryKind && place.categoryCode == kRenamedCategoryFrom) {
    place.categoryCode = kRenamedCategoryTo;
  }
  place.alternateIconCode = pin.alternateIconCode;
  place.noCategoryIcon = pin.noCategoryIcon;
  place.clusterClass = pin.clusterClass;
  place.minZoom = kStyleIconMinZoom;
  // White by default; only kind 2 may replace it, and only with a non-empty recents colour from
  // the style.
  place.colorText = "FFFFFF";
  if (kind == kStyleColourKind) {
    const std::shared_ptr<const StyleContent> content = style->snapshot();
    if (!content->cluster.customRecentsIconColor.text.empty()) {
      place.colorText = content->cluster.customRecentsIconColor.text;
    }
  }
  // Written before the add, so the caller gets the pin's class even when addStyleIconPlace then
  // answers 0.
  if (clusterClass != nullptr) {
    *clusterClass = pin.clusterClass;
  }
  // Defaults apart from the kind kept in auxValue2 and auxFlag set.
  VXCustomPOIInfo secondHalf;
  secondHalf.auxValue2 = kind;
  secondHalf.auxFlag = true;
  return addStyleIconPlace(*layer, place, secondHalf) ? 1 : 0;
}

void VX_AddCustomIconExt(int id, double x, double y, int iconCode,
                         const VXCustomPOIInfo& secondHalf) {
  vxApiLog("VX_AddCustomIconExt");
  CustomPoiLayer* layer = livePlaces();
  if (layer == nullptr) {
    return;
  }
  VXCustomPOIInfo place;
  place.x = x;
  place.y = y;
  place.id = id;
  place.iconCode = iconCode;
  // A fixed first half: no category, no alternate icon, never clustered, minimum zoom 4, white.
  place.categoryCode = 0;
  place.alternateIconCode = 0;
  place.noCategoryIcon = 1;
  place.clusterClass = kUnclusteredClass;
  place.minZoom = kStyleIconMinZoom;
  place.colorText = "FFFFFF";
  addStyleIconPlace(*layer, place, secondHalf);
}

int VX_AddGPSUserPOIFromArray(int id, const uint8_t* pixels, double longitude, double latitude,
                              int /*ignored*/, int width, int height, int anchorX, int anchorY,
                              int minZoom, int clusterLayer, const char* labelText,
                              const VXAnimationInfo& animation) {
  vxApiLog("VX_AddGPSUserPOIFromArray");
  CustomPoiLayer* layer = livePlaces();
  // A held id is refused before a texture is made for it.
  if (layer == nullptr || !finitePosition(longitude, latitude) || layer->holdsOrAwaits(id)) {
    return 0;
  }
  // The texture is made before the record; when that fails, 0 is answered and nothing is stored.
  OwnIcon icon;
  if (!CustomPoiLayer::setIconFromArray(id, pixels, width, height, icon)) {
    return 0;
  }
  // Only this adder takes degrees; they are turned into Mercator here.
  const vec2<double> position = gpsToMercator(longitude, latitude);
  VXCustomPOIInfo place;
  place.x = position.x;
  place.y = position.y;
  place.id = id;
  place.iconCode = 0;
  place.categoryCode = 0;
  place.alternateIconCode = 0;
  place.colorText = "FFFFFF";
  place.noCategoryIcon = 1;
  place.clusterClass = kUnclusteredClass;
  place.minZoom = minZoom;
  place.anchorX = anchorX;
  place.anchorY = anchorY;
  // Icon size is always 32, while the texture size is the pixel size converted by pointsOf.
  place.iconWidth = kStyleIconSize;
  place.iconHeight = kStyleIconSize;
  place.animationType = animation.animationType;
  place.animationEasing = animation.animationEasingType;
  // The unsigned duration is capped so the signed field never turns negative; e.g. 3000000000
  // becomes 2147483647.
  place.animationDuration = static_cast<int32_t>(
      std::min<uint32_t>(animation.duration, std::numeric_limits<int32_t>::max()));
  place.textureWidth = layer->pointsOf(width);
  place.textureHeight = layer->pointsOf(height);
  place.clusterLayer = clusterLayer;
  place.labelText = labelText != nullptr ? labelText : "";
  // The icon is moved into the layer together with the record.
  return layer->addOwnIconPOI(place, std::move(icon)) ? 1 : 0;
}

int VX_UpdateCustomPOI(int id, const VXCustomPOIInfo& place) {
  vxApiLog("VX_UpdateCustomPOI");
  CustomPoiLayer* layer = livePlaces();
  VXCustomPOIInfo held;
  // copyCustomPOI serves as the check that the id is held; the replacement itself comes wholly
  // from `place`.
  if (layer == nullptr || !layer->copyCustomPOI(id, held)) {
    return 0;
  }
  VXCustomPOIInfo replacement = place;
  std::optional<OwnIcon> icon;
  // A file is loaded only for ownTexture 1 with a path, and the record's texture name is then
  // taken from the loaded icon, replacing the caller's.
  if (place.ownTexture == 1 && !place.imagePath.empty()) {
    OwnIcon loaded;
    if (!CustomPoiLayer::setIconFromFile(id, place.imagePath, loaded)) {
      return 0;
    }
    replacement.texture = loaded.texture.name;
    icon = std::move(loaded);
  }
  // Without a file, icon stays empty and the layer receives only the record.
  return layer->updateCustomPOIRecord(id, replacement, std::move(icon)) ? 1 : 0;
}

int VX_UpdateCustomPOIFromArray(int id, const uint8_t* pixels, int width, int height, int anchorX,
                                int anchorY) {
  vxApiLog("VX_UpdateCustomPOIFromArray %d %d %d %d %d", id, width, height, anchorX, anchorY);
  CustomPoiLayer* layer = livePlaces();
  OwnIcon icon;
  // The texture is made before the layer is asked whether the id is held.
  if (layer == nullptr || !CustomPoiLayer::setIconFromArray(id, pixels, width, height, icon)) {
    return 0;
  }
  return layer->updateFromArray(id, std::move(icon), anchorX, anchorY) ? 1 : 0;
}

int VX_BringToFrontCustomPOI(int id, int front) {
  vxApiLog("VX_BringToFrontCustomPOI");
  CustomPoiLayer* layer = livePlaces();
  // Any non-zero `front` sets the flag.
  return layer != nullptr && layer->bringToFront(id, front != 0) ? 1 : 0;
}

void VX_DeleteCustomPOI(int id) {
  vxApiLog("VX_DeleteCustomPOI");
  if (CustomPoiLayer* layer = livePlaces()) {
    layer->deleteCustomPOI(id);
  }
}

void VX_DeleteAllCustomPOIs() {
  vxApiLog("VX_DeleteAllCustomPOIs");
  if (CustomPoiLayer* layer = livePlaces()) {
    layer->deleteAll();
  }
}

int VX_GetPOIDataMap(std::map<uint32_t, VXPOIData>& categories) {
  vxApiLog("VX_GetPOIDataMap");
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load()) {
    // Answers 1 on every path; the map is never cleared, so categories the caller already holds
    // are kept and not replaced.
    return 1;
  }
  const StyleCollection* style = state.currentStyle.load();
  if (style == nullptr) {
    return 1;
  }
  // Scans codes 0 to 499 at zoom 18; records without the category flag are skipped.
  for (uint16_t code = 0; code < kPlaceCodeCount; ++code) {
    const auto record = style->findStyle(StyleCollection::StyleMap::Styles, code, kPlaceZoom);
    if (record == nullptr || !record->categoryFlag) {
      continue;
    }
    // The id goes through 16 bits before widening, so it wraps; e.g. 70000 becomes 4464.
    const auto categoryId = static_cast<uint32_t>(static_cast<uint16_t>(record->categoryId));
    if (categories.count(categoryId) != 0) {
      continue;
    }
    VXPOIData data;
    data.categoryId = static_cast<int32_t>(categoryId);
    data.mainCategory = static_cast<uint16_t>(record->mainCategory);
    data.secondCategory = static_cast<uint16_t>(record->secondCategory);
    // Without the icon flag the texture id is the fixed no-icon one; with it, a first code above
    // 1000 gives e.g. 1042 − 1000 = 42, and a lower code leaves VXPOIData's default.
    if (!record->iconFlag) {
      data.textureId = kNoIconTexture;
    } else if (!record->iconCodes.empty() && record->iconCodes.front() > kTextureOffset) {
      data.textureId = record->iconCodes.front() - kTextureOffset;
    }
    data.name = record->name;
    data.strings = record->strings;
    categories.emplace(categoryId, std::move(data));
  }
  return 1;
}

int VX_GetAllLayersClustersPOIs(double x, double y, std::map<int, VXClusterPOIs>* clusters,
                                double radius) {
  vxApiLog("VX_GetAllLayersClustersPOIs");
  if (clusters == nullptr) {
    return 0;
  }
  // Emptied before the state check, so the caller sees an empty map on every later failure.
  clusters->clear();
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load() || state.renderer == nullptr) {
    return 0;
  }
  return state.renderer->getClustersAtPoint(x, y, *clusters, radius);
}

int VX_GetCustomPOI(double x, double y, double radius, VXCustomPOIInfo* place) {
  vxApiLog("VX_GetCustomPOI");
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load() || state.customPoiLayer == nullptr || state.renderer == nullptr ||
      place == nullptr) {
    return 0;
  }
  // The tap is resolved against the renderer's live view.
  return state.customPoiLayer->getCustomPOI(state.renderer->liveView(), x, y, radius, *place) ? 1
                                                                                              : 0;
}

int VX_GetPOI(double x, double y, VXMapPOIInfo* place) {
  vxApiLog("VX_GetPOI %g %g", x, y);
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load() || state.customPoiLayer == nullptr || state.renderer == nullptr ||
      place == nullptr) {
    return 0;
  }
  if (!state.customPoiLayer->getPOIAt(state.renderer->liveView(), x, y, *place)) {
    return 0;
  }
  // The area the place lies in comes with reverse geocoding; until then a reused answer
  // must not keep the parents of an earlier place.
  place->parents.clear();
  return 1;
}
