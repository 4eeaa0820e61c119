/*
 * Answers the host's place queries from the singleton engine state: category records are read from
 * the current style, and taps at a screen point are passed to the renderer's clusters or the
 * custom-place layer. Each function logs its API line, then checks the initialised flag and the
 * component it needs before using it. The flag and the style pointer are read through their atomic
 * loads, and no function here takes a lock of its own.
 */
#include "shared/vxcc/interface/VXCustomPoiInterface.h"

#include "shared/vxcc/base/VXApiLog.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/overlays/CustomPoiLayer.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

// Place categories live in the style's codes below 500, at the zoom custom places use.
constexpr uint16_t kPlaceCodeCount = 500;
constexpr uint16_t kPlaceZoom = 18;
// Icon codes above this offset name a texture by their difference from it: icon code 1042 gives
// texture 42.
constexpr int32_t kTextureOffset = 1000;
// The texture of a category whose record draws no icon.
constexpr int32_t kNoIconTexture = 210;

}  // namespace

int VX_GetPOIDataMap(std::map<uint32_t, VXPOIData>& categories) {
  vxApiLog("VX_GetPOIDataMap");
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load()) {
    return 1;
  }
  const StyleCollection* style = state.currentStyle.load();
  if (style == nullptr) {
    return 1;
  }
  // Codes 0 to 499 are scanned in order, and missing or non-category records are skipped, so for
  // each category the lowest code carrying it decides the entry.
  for (uint16_t code = 0; code < kPlaceCodeCount; ++code) {
    const auto record = style->findStyle(StyleCollection::StyleMap::Styles, code, kPlaceZoom);
    if (record == nullptr || !record->categoryFlag) {
      continue;
    }
    // The key is the id's low 16 bits, so an id of 70000 is keyed as 4464.
    const auto categoryId = static_cast<uint32_t>(static_cast<uint16_t>(record->categoryId));
    // Entries already in the caller's map are kept, whether the caller put them there or an
    // earlier code added them. The map is never cleared or overwritten.
    if (categories.count(categoryId) != 0) {
      continue;
    }
    VXPOIData data;
    data.categoryId = static_cast<int32_t>(categoryId);
    data.mainCategory = static_cast<uint16_t>(record->mainCategory);
    data.secondCategory = static_cast<uint16_t>(record->secondCategory);
    // A record with an icon but no code above the offset leaves textureId at its VXPOIData value.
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
  // The map is emptied before the engine checks, so an uninitialised engine also answers with an
  // empty map.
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
  if (!state.initialized.load() || state.customPoiLayer == nullptr || place == nullptr) {
    return 0;
  }
  return state.customPoiLayer->getCustomPOI(x, y, radius, *place) ? 1 : 0;
}

int VX_GetPOI(double x, double y, VXMapPOIInfo* place) {
  vxApiLog("VX_GetPOI %g %g", x, y);
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load() || state.customPoiLayer == nullptr || place == nullptr) {
    return 0;
  }
  if (!state.customPoiLayer->getPOIAt(x, y, *place)) {
    return 0;
  }
  // The area the place lies in comes with reverse geocoding; until then a reused answer
  // must not keep the parents of an earlier place.
  place->parents.clear();
  return 1;
}
