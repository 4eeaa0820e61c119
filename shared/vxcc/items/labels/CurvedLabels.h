#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/labels/LabelFonts.h"
#include "shared/vxcc/style/TextureRecord.h"

class RoadLabels;
class TerrainHeightSource;
class TextureFont;
struct CurvedText;
struct LabelRTree;
struct VXStyle;
struct VXViewState;

// Lays out the names that follow the lines of one render tile and one style layer for the
// frame: the glyphs of every copy that fits go along the road into the map batch of the
// layer's font; in the 3D view with a pop-up object each name instead becomes one pop-up
// label at the middle of its road. Runs on the renderer's job thread (or, for pop-ups, on the
// GL thread after the jobs) while the caller holds the tile's lock: the tile's `CurvedText`
// records are written only here.
class CurvedLabels {
 public:
  using CandidateList = std::vector<std::shared_ptr<CurvedText>>;

  // Glyphs are drawn this much larger than the zoom's own scale.
  static constexpr float kLabelScaleFactor = 1.1f;
  // Above this zoom no name is laid along its road.
  static constexpr float kMaxZoom = 18.999f;
  // Pop-up labels projected per call, at most.
  static constexpr int kMaxPopupLabels = 31;
  // Copies of a name lie this many times further apart in the 3D view.
  static constexpr float kSpacingFactor3D = 5.0f;

  // Lays out `candidates` (the names of one tile and layer, their paths relative to the
  // tile origin) with `style`, the frame's label tree and the renderer's fonts. The pop-up
  // inputs (screen quad on the ground in Mercator corners around it, background image,
  // pop-up size and marker texture) matter only with `popups` in the 3D view; `terrain` is
  // null while no terrain is drawn. Answers the number of copies whose glyphs were added.
  static int layoutTile(const VXViewState& camera, const vec2<float> screenQuad[4],
                        const TextureRecord& background, int16_t popupSize, uint32_t markerTexture,
                        const CandidateList& candidates, const VXStyle& style, LabelRTree* tree,
                        const LabelFontMap& fonts, int32_t tileOriginX, int32_t tileOriginY,
                        bool view3D, RoadLabels* popups, const TerrainHeightSource* terrain);

  // The glyph scale of a zoom: 2^(z + ½ − 17) in the lower half of a zoom level and
  // 2^(z + 1 − 17) in the upper half (z the whole level), times the label scale factor.
  static float zoomScale(float zoom);

  // The font's cap height in pixels (the glyph "M" of its first face), measured on first
  // use and kept in the font; 0 when it cannot be measured.
  static int32_t capHeight(TextureFont& font);
};
