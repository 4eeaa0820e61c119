#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/items/labels/IconRecord.h"
#include "shared/vxcc/items/tiles/POILabelTree.h"
#include "shared/vxcc/items/tiles/PlaceIconLayout.h"

class POITile;
class TileRenderBuilder;
struct VXViewState;

// The quads of one place code, or during layout of one texture.
struct PlaceQuadLists {
  std::vector<float> positions;
  std::vector<float> texCoords;
  std::vector<uint8_t> colours;
  std::vector<uint8_t> secondColours;

  void clear() {
    positions.clear();
    texCoords.clear();
    colours.clear();
    secondColours.clear();
  }
};

// The place labels of one POI tile: a label tree per category, and the quads its layout
// makes. The style pass prepares it for a zoom and screen scale; the label pass reads it
// under its lock.
class POIRenderTile {
 public:
  static constexpr std::size_t kTileBytes = 256;

  POIRenderTile() = default;
  POIRenderTile(const POIRenderTile&) = delete;
  POIRenderTile& operator=(const POIRenderTile&) = delete;

  // Whether the view's integer zoom or screen scale differs from the tile's.
  bool needsRestyle(const VXViewState& view);
  // The style pass: which codes are shown, with icons and with labels, and their label
  // trees for the view's integer zoom.
  void build(const POITile& poiTile, TileRenderBuilder& builder, const VXViewState& view);
  // The lists of a code, made empty on first use. Under lock.
  PlaceQuadLists& quadLists(uint16_t code) { return quadLists_[code]; }

  // Read by the cache under its own mutex, so it takes no tile lock: the label jobs hold
  // tile locks while they look up further tiles in the cache.
  std::size_t estimatedBytes() const { return kTileBytes + labelTreeBytes_.load(); }
  // After the label trees changed; caller holds `lock`.
  void labelTreesChanged();

  // The icons, cluster plates and count badges of one category's records, in record order;
  // a record whose box meets one placed before is left out unless forced. Answers the
  // counts as measured labels while they are not drawn from the digit strip.
  static std::vector<MapLabel> layoutLabels(const PlaceIconLayoutContext& context,
                                            std::span<const IconRecord> records,
                                            const PlaceIcon& icon);
  // The icons of the stable pass's labels whose category has one in `icons`.
  static void layoutIcons(const PlaceIconLayoutContext& context,
                          std::span<const MapLabel* const> labels,
                          const std::unordered_map<int32_t, PlaceIcon>& icons);
  // The collision box of a record in screen points: larger for a cluster, and larger still
  // for a position the previous run did not place.
  static vec2<float> layoutBoxSize(bool cluster, bool placedBefore);
  // The quarter of a place icon's texture that its kind of place draws.
  static LabelGeometry::TextureRect placeKindTextureRect(int32_t placeKind);

  std::mutex lock;
  std::shared_ptr<const POITile> tile;
  int32_t tileId = -1;
  int32_t styleZoom = -1;
  float density = 1.0f;
  float viewValue = 0.0f;
  // Corners of the tile's extent, from 0 (x, y pairs).
  std::vector<float> extentQuad;
  // Under lock: per category its label tree, and whether it was built.
  std::unordered_map<uint16_t, std::unique_ptr<POILabelTree>> labelTrees;
  std::unordered_set<uint16_t> builtCategories;

 private:
  std::unordered_map<uint16_t, PlaceQuadLists> quadLists_;
  // The label trees' bytes, summed whenever they change.
  std::atomic<std::size_t> labelTreeBytes_{0};
};
