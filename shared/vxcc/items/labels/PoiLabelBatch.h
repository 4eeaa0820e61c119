#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/texts/MapLabel.h"

class TextureFont;
struct LabelRTree;
struct StyleContent;
struct VXViewState;

// Lays out the names of places and points of interest beside their icons: picks each
// label's font, breaks a long name into two lines, reserves the label's boxes in the frame's
// collision tree and adds the text of the labels that fit to their font's map batch. The
// layout job runs it on the job thread, the annotation pass on the GL thread after the
// frame's wait, so the batches and the tree are never written by two threads at once.
class PoiLabelBatch {
 public:
  using FontMap = std::map<int32_t, std::unique_ptr<TextureFont>>;
  // Integer anchors of labels, packed by anchorKey.
  using AnchorSet = std::unordered_set<uint64_t>;

  static constexpr int32_t kCategoryCodes = 1024;
  // A label that was on screen goes first in the next frame's ordering.
  static constexpr int32_t kPlacedPriorityOffset = 800;
  // Names this long are drawn on one line.
  static constexpr std::size_t kLongestSplitName = 401;

  // What one run reads and where it writes; the optional parts are null when not given.
  struct Run {
    // The capital fonts of the detail level.
    const StyleContent* style = nullptr;
    uint32_t detailLevel = 0;
    const VXViewState* camera = nullptr;
    LabelRTree* tree = nullptr;
    const FontMap* fonts = nullptr;
    bool view3D = false;
    // MapLabel::kStablePass or MapLabel::kClusteredPass: only the labels of that pass's
    // category codes are laid out.
    int mode = MapLabel::kClusteredPass;
    // Icon values by category code; empty when not given.
    std::span<const int32_t> iconValues;
    // Relative to the view centre, handed to the box layout.
    vec2<float> focus{0.0f, 0.0f};
    // Mercator positions of the custom places in view.
    const std::vector<vec2<double>>* customPlaces = nullptr;
    // Copies of the labels drawn.
    std::vector<MapLabel>* kept = nullptr;
    // The anchors of the labels drawn, and those of the previous run.
    AnchorSet* placedAnchors = nullptr;
    const AnchorSet* previousAnchors = nullptr;
  };

  // Lays the candidates out in order; 0, with nothing done, when the font map is missing or
  // empty, else 1. A label whose category code lies outside 0..1023 or whose font the map
  // lacks is passed over.
  int build(std::span<MapLabel* const> candidates, const Run& run);

  // The category codes laid out by the stable pass; every other code belongs to the
  // clustered pass.
  static bool isStablePassCode(int32_t code);
  // The anchor truncated to integers, saturating, packed into one key.
  static uint64_t anchorKey(double x, double y);

 private:
  // The font id a label is drawn with: its own, or the capital font of the detail level for
  // a capital or a city of more than a million.
  static int32_t chosenFontId(const MapLabel& label, const Run& run);
  static int32_t iconValueOf(const MapLabel& label, const Run& run);
  // Recomputes the break of the name, fills both lines and measures them.
  void splitName(MapLabel& label, const VXViewState& camera, TextureFont& font);
  // The lines of a name already measured, from its stored break.
  void linesFromSplit(const MapLabel& label);
  static bool placeLabel(MapLabel& label, const TextureFont& font, const Run& run,
                         int32_t iconValue, bool previouslyPlaced);
  static bool placeBoxes(MapLabel& label, const Run& run);
  // Adds the text when either line meets the viewport; true then. A font whose atlas just
  // ran full adds nothing, but the label still counts as shown: the frame that follows
  // draws it again.
  bool emitText(const MapLabel& label, TextureFont& font, const VXViewState& camera,
                bool view3D) const;

  std::string line1_;
  std::string line2_;
};
