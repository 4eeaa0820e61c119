#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "shared/vxcc/items/texts/BadgeText.h"
#include "shared/vxcc/items/texts/LabelGeometry.h"
#include "shared/vxcc/items/texts/PlacedBadge.h"

class BadgePopupSink;
class IconBatchMap;
class TextureFont;
struct LabelRTree;
struct VXStyle;
struct VXViewState;

// The road-number badges of the frame, kept for the next: each run first places again the
// badges it showed, fading them in and out, then places new ones along their roads. Plates
// go to the icon batch of the layer's badge texture, numbers to the map batch of the layer's
// font; in pop-up mode both go to the pop-up label object instead. Job thread only.
class BadgeBatch {
 public:
  using FontMap = std::map<int32_t, std::unique_ptr<TextureFont>>;
  // Road layer codes that draw badges; codes from 512 on have none.
  static constexpr int kLayerCodes = 512;
  using LayerSet = std::bitset<kLayerCodes>;

  // Squared grid distances below which a badge is too close to another of the same code,
  // and of another code. Grid units are 1/64 of the visible area.
  static constexpr int32_t kSameCodeSpacing = 400;
  static constexpr int32_t kOtherCodeSpacing = 200;
  static constexpr float kFadeStep = 0.2f;

  // What the placements of one run read and write.
  struct Pass {
    const VXViewState* camera = nullptr;
    // The badge layer's style: its fonts and its badge texture.
    const VXStyle* style = nullptr;
    bool view3D = false;
    const FontMap* fonts = nullptr;
    IconBatchMap* icons = nullptr;
    LabelRTree* tree = nullptr;
    // The badge places taken in this run, local to it.
    std::vector<PlacedBadge>* placed = nullptr;
    // The pop-up label object in pop-up mode, else null.
    BadgePopupSink* popup = nullptr;
  };

  // Empties the previous list (and the current one with `both`), then makes the current list
  // the previous one.
  void clear(bool both);
  // Places the badges of the previous run again into the current list, those whose layer is
  // in `layers` at their spot, the others fading out; `fading` off drops a hidden badge at
  // once. Does nothing once the current list holds badges.
  void replaceKept(const Pass& pass, const LayerSet& layers, bool fading);
  // Places one kept badge again at its index in its places: true when it stays shown. A
  // badge whose index lies outside its places, or whose font is missing, is dropped.
  bool placeOne(const Pass& pass, BadgeText& badge, bool layerInSet, bool fading);
  // Places the candidates along their roads; `initial` when no badge was shown before this
  // run, so that the new badges' numbers are drawn now rather than from the next run.
  void placeNew(const Pass& pass, bool initial, std::span<BadgeText* const> candidates);

  const std::vector<BadgeText>& previous() const { return previous_; }
  const std::vector<BadgeText>& current() const { return current_; }
  // Set when the run changed what is shown or a fade goes on: another frame is due.
  bool changed() const { return changed_; }

  // The first four bytes of the number, as the badge's code.
  static int32_t codeOf(const BadgeText& badge);

 private:
  enum class Verdict { Free, TooClose, Gone, Collides };

  static Verdict spacingVerdict(const std::vector<PlacedBadge>& placed, vec2<float> grid,
                                int32_t code);
  // The layer's font (its 3D font in the 3D view) and its id; null when the map lacks it.
  static TextureFont* fontOf(const Pass& pass, int32_t& fontId);
  // The plate's corners in points around the view centre: w × h standing up by the camera's
  // tilt in 3D, turned against the map and moved to the anchor.
  static LabelGeometry::QuadCorners plateCorners(const VXViewState& camera, vec2<int32_t> anchor,
                                                 float width, float height, bool view3D,
                                                 bool nudge);
  static void appendPlate(const Pass& pass, const BadgeText& badge,
                          const LabelGeometry::QuadCorners& corners, uint8_t alpha);
  // Adds the number centred on the badge when it lies on screen or in the 3D view.
  static void addNumber(const Pass& pass, TextureFont& font, const BadgeText& badge,
                        vec2<int32_t> anchor);

  std::vector<BadgeText> previous_;
  std::vector<BadgeText> current_;
  bool changed_ = false;
};
