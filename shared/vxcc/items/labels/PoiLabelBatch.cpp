/*
 * Places the point-of-interest labels of one pass. Each candidate of the pass's category set gets
 * a font, a one- or two-line name measured in it, an icon value, boxes laid out around its anchor,
 * and a test against the label tree; then its text goes to the font for drawing. Labels whose text
 * reaches the viewport are copied to the run's kept list, and their anchor keys are recorded.
 * line1_ and line2_ are scratch strings shared by splitName, linesFromSplit and emitText, so
 * emitText must follow one of the other two for the same label.
 */
#include "shared/vxcc/items/labels/PoiLabelBatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/RotatedRectBounds.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// A label belongs to the stable pass only when its code is listed here; every other valid code
// belongs to the other pass.
constexpr std::array<int32_t, 8> kStablePassCodes{69, 82, 120, 193, 197, 211, 223, 418};
// Towns and villages: the categories whose capitals and big cities take the capital font.
constexpr int32_t kTownCategory = 69;
constexpr int32_t kVillageCategory = 211;
constexpr uint32_t kMillion = 1000000;
constexpr int32_t kCapitalPlaceKind = 2;
constexpr int32_t kRegionalCapitalPlaceKind = 4;

constexpr int32_t kIconLabelKind = 1;
constexpr int32_t kStandaloneKind = 2;
constexpr int32_t kOwnIconValueKind = 4;
// A standalone place with a custom place on it: its icon value is raised by this much.
constexpr int32_t kCustomPlaceIconValue = 8;
constexpr float kCustomPlaceDistance = 1.0f;
// Room under an icon label's text that its turning box also takes, in pixels.
constexpr double kIconLabelExtraHeight = 21.0;

// Names shorter than this keep the break they carry.
constexpr std::size_t kShortestSplitName = 8;
// A parenthesis in the first four bytes is part of the name, not of its second line.
constexpr std::size_t kFirstParenthesis = 4;

bool validCode(int32_t code) {
  return code >= 0 && code < PoiLabelBatch::kCategoryCodes;
}

// An invalid box is returned unchanged so that it stays invalid after the shift; each corner
// saturates to the int32 range.
IntBox movedBox(const IntBox& box, double dx, double dy) {
  if (!box.valid()) {
    return box;
  }
  return IntBox(saturatingTruncate(box.minimum.x + dx), saturatingTruncate(box.minimum.y + dy),
                saturatingTruncate(box.maximum.x + dx), saturatingTruncate(box.maximum.y + dy));
}

// The split offset of a name, or 0 when it has no place to break.
int32_t findSplitOffset(std::string_view name) {
  // Names over the limit get no break at all, not even at a parenthesis.
  if (name.size() > PoiLabelBatch::kLongestSplitName) {
    return 0;
  }
  // Example, within the length limit: "Park (North)" has '(' at offset 5, giving "Park " and
  // "(North)". Without a parenthesis, the search looks for a space, else a hyphen, from one third
  // in. "Saint-Jean-de-Luz" has size 17 and a third of 5, finds '-' at 5, and splits at 6.
  std::size_t at = name.find('(', kFirstParenthesis);
  if (at != std::string_view::npos) {
    return static_cast<int32_t>(at);
  }
  const std::size_t third = name.size() / 3;
  at = name.find(' ', third);
  if (at == std::string_view::npos) {
    at = name.find('-', third);
  }
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

// The stored break, when it lies inside the name; 0 otherwise.
std::size_t usableSplit(const MapLabel& label) {
  // A zero, negative or past-the-end offset means a single line. An offset equal to the size gives
  // an empty second line.
  if (label.splitOffset <= 0 || static_cast<std::size_t>(label.splitOffset) > label.name.size()) {
    return 0;
  }
  return static_cast<std::size_t>(label.splitOffset);
}

}  // namespace

bool PoiLabelBatch::isStablePassCode(int32_t code) {
  return std::find(kStablePassCodes.begin(), kStablePassCodes.end(), code) !=
         kStablePassCodes.end();
}

uint64_t PoiLabelBatch::anchorKey(double x, double y) {
  // x fills the high 32 bits and y the low 32 bits. Each is truncated with saturation, so anchors
  // whose truncated coordinates match share a key.
  const auto high = static_cast<uint32_t>(saturatingTruncate(x));
  const auto low = static_cast<uint32_t>(saturatingTruncate(y));
  return static_cast<uint64_t>(high) << 32 | low;
}

int PoiLabelBatch::build(std::span<MapLabel* const> candidates, const Run& run) {
  // Without fonts or a camera nothing is laid out and 0 is returned. Otherwise the result is 1,
  // whether or not any label was placed.
  if (run.fonts == nullptr || run.fonts->empty() || run.camera == nullptr) {
    return 0;
  }
  const VXViewState& camera = *run.camera;
  const bool stablePass = run.mode == MapLabel::kStablePass;
  for (MapLabel* label : candidates) {
    if (label == nullptr || !validCode(label->categoryCode) ||
        isStablePassCode(label->categoryCode) != stablePass) {
      continue;
    }
    const int32_t fontId = chosenFontId(*label, run);
    const auto found = run.fonts->find(fontId);
    if (found == run.fonts->end() || found->second == nullptr) {
      continue;
    }
    TextureFont& font = *found->second;
    // The name is measured again when it has no line box or the font changed since the last
    // measurement. Otherwise the stored boxes are reused and only the line strings are rebuilt
    // after placement.
    const bool measure = !label->line1Box.valid() || label->measuredFontId != fontId;
    if (measure) {
      splitName(*label, camera, font);
    }
    label->measuredFontId = fontId;
    const int32_t iconValue = iconValueOf(*label, run);
    label->frameAngle = camera.angle;
    label->frameScale = camera.scale;
    // Without a previous-anchor set, every label counts as placed before.
    const bool previouslyPlaced =
        run.previousAnchors == nullptr ||
        run.previousAnchors->count(anchorKey(label->anchorX, label->anchorY)) != 0;
    if (!placeLabel(*label, font, run, iconValue, previouslyPlaced)) {
      continue;
    }
    label->priorityOffset = kPlacedPriorityOffset;
    if (!measure) {
      linesFromSplit(*label);
    }
    // Only labels whose text reached the viewport are kept and recorded, even though their boxes
    // are already in the tree.
    if (emitText(*label, font, camera, run.view3D)) {
      if (run.kept != nullptr) {
        run.kept->push_back(*label);
      }
      if (run.placedAnchors != nullptr) {
        run.placedAnchors->insert(anchorKey(label->anchorX, label->anchorY));
      }
    }
  }
  return 1;
}

int32_t PoiLabelBatch::chosenFontId(const MapLabel& label, const Run& run) {
  const bool townOrVillage =
      label.categoryCode == kTownCategory || label.categoryCode == kVillageCategory;
  // A town or village takes the capital font for the run's detail level when it is a capital or
  // regional capital, or has more than a million people. Without a style, or with a detail level
  // past the list, it keeps its own font.
  const bool capital = label.placeKind == kCapitalPlaceKind ||
                       label.placeKind == kRegionalCapitalPlaceKind || label.population > kMillion;
  if (!townOrVillage || !capital || run.style == nullptr) {
    return label.fontId;
  }
  const std::vector<uint32_t>& capitalFonts = run.style->city.capitalFontIds;
  if (run.detailLevel >= capitalFonts.size()) {
    return label.fontId;
  }
  return static_cast<int32_t>(capitalFonts[run.detailLevel]);
}

int32_t PoiLabelBatch::iconValueOf(const MapLabel& label, const Run& run) {
  if (label.kind == kOwnIconValueKind) {
    return label.ownIconValue;
  }
  const auto code = static_cast<std::size_t>(label.categoryCode);
  // A code beyond the run's value table gives 0.
  int32_t value = code < run.iconValues.size() ? run.iconValues[code] : 0;
  if (label.kind == kStandaloneKind && run.customPlaces != nullptr) {
    const auto x = static_cast<float>(label.anchorX);
    const auto y = static_cast<float>(label.anchorY);
    // Distances are in float anchor units. The first custom place within one unit raises the value
    // once, however many places lie near.
    for (const vec2<double>& place : *run.customPlaces) {
      const float dx = x - static_cast<float>(place.x);
      const float dy = y - static_cast<float>(place.y);
      if (std::sqrt(dx * dx + dy * dy) <= kCustomPlaceDistance) {
        value += kCustomPlaceIconValue;
        break;
      }
    }
  }
  return value;
}

void PoiLabelBatch::splitName(MapLabel& label, const VXViewState& camera, TextureFont& font) {
  line1_.clear();
  line2_.clear();
  if (label.name.size() >= kShortestSplitName) {
    label.splitOffset = findSplitOffset(label.name);
  }
  const float spacing = camera.density * label.spacing;
  const std::size_t split = usableSplit(label);
  if (split != 0) {
    line1_.assign(label.name, 0, split);
    line2_.assign(label.name, split);
    label.line1Box = font.measureText(line1_, spacing);
    label.line2Box = font.measureText(line2_, spacing);
  } else {
    label.line1Box = font.measureText(label.name, spacing);
    label.line2Box = IntBox();
  }
}

void PoiLabelBatch::linesFromSplit(const MapLabel& label) {
  line1_.clear();
  line2_.clear();
  const std::size_t split = usableSplit(label);
  if (split != 0) {
    line1_.assign(label.name, 0, split);
    line2_.assign(label.name, split);
  }
}

bool PoiLabelBatch::placeLabel(MapLabel& label, const TextureFont& font, const Run& run,
                               int32_t iconValue, bool previouslyPlaced) {
  const VXViewState& camera = *run.camera;
  // The layout position is 0 without an icon and 1 with one. A label with its own icon value uses
  // 2 and is laid out but never tested.
  int position = label.hasIcon ? 1 : 0;
  if (label.kind == kOwnIconValueKind) {
    position = 2;
  }
  label.layoutBoxes(camera, run.mode, static_cast<float>(iconValue),
                    static_cast<float>(saturatingTruncate(font.fontSize)), run.focus, position,
                    previouslyPlaced);
  if (label.kind == kOwnIconValueKind) {
    return true;
  }
  if (label.kind == kIconLabelKind) {
    // The name of an icon pass turns with the map; it reserves its room for the labels
    // after it without testing, since its icon was placed already.
    if (label.line1Box.valid() && run.tree != nullptr) {
      // The text box goes from pixels to map units by dividing by the scale; the height is one
      // less than the box height, plus the extra room. The box is then turned by the camera angle
      // around the anchor, relative to the view centre.
      const double width = static_cast<double>(label.line1Box.width()) / camera.scale;
      const double height =
          (static_cast<double>(label.line1Box.height()) - 1.0 + kIconLabelExtraHeight) /
          camera.scale;
      LabelBox box;
      rotatedRectBounds(box, static_cast<float>(label.anchorX - camera.centerX),
                        static_cast<float>(label.anchorY - camera.centerY),
                        static_cast<float>(width), static_cast<float>(height), camera.angleSin,
                        camera.angleCos);
      LabelRTree::insert(run.tree, box);
    }
    return true;
  }
  return placeBoxes(label, run);
}

bool PoiLabelBatch::placeBoxes(MapLabel& label, const Run& run) {
  label.placedWithIcon = false;
  LabelRTree* tree = run.tree;
  // In 2D a text box touching another owner's box rejects the label in either pass and clears its
  // priority offset. In 3D that test runs only outside the stable pass and leaves the offset
  // alone.
  if (!run.view3D && LabelRTree::overlapsOtherOwner(tree, label.textBox)) {
    label.priorityOffset = 0;
    return false;
  }
  const bool textValid = label.textBox.bounds.valid();
  const bool iconValid = label.iconBox.bounds.valid();
  // The stable pass tests only the icon box, and the text box goes in untested. A label with no
  // valid text box and no icon is dropped, but one with an icon still places its icon.
  if (run.mode == MapLabel::kStablePass) {
    if (LabelRTree::overlaps(tree, label.iconBox)) {
      return false;
    }
    if (textValid) {
      LabelRTree::insert(tree, label.textBox);
    } else if (!label.hasIcon) {
      return false;
    }
    if (iconValid) {
      LabelRTree::insert(tree, label.iconBox);
    }
    label.placedWithIcon = true;
    return true;
  }
  if (run.view3D && LabelRTree::overlapsOtherOwner(tree, label.textBox)) {
    return false;
  }
  if (textValid) {
    LabelRTree::insert(tree, label.textBox);
  }
  // Outside the stable pass, an icon box goes in only for labels that have an icon, and
  // placedWithIcon stays false.
  if (label.hasIcon && iconValid) {
    LabelRTree::insert(tree, label.iconBox);
  }
  return true;
}

bool PoiLabelBatch::emitText(const MapLabel& label, TextureFont& font, const VXViewState& camera,
                             bool view3D) const {
  const double pixels = static_cast<double>(camera.scale) * camera.density;
  const double dx = (label.anchorX - camera.centerX) * pixels;
  const double dy = -(label.anchorY - camera.centerY) * pixels;
  // A non-finite offset, which can come from an extreme scale or anchor, drops the label before
  // anything is drawn.
  if (!std::isfinite(dx) || !std::isfinite(dy)) {
    return false;
  }
  // The anchor on screen, y up from the bottom edge, as the map camera turns it.
  const double screenX =
      std::floor(dx * camera.angleCos + dy * camera.angleSin + camera.viewportWidth / 2.0 + 0.5);
  const double screenY =
      std::floor(dy * camera.angleCos - dx * camera.angleSin + camera.viewportHeight / 2.0 + 0.5);
  // Adding 0.5 before the floor rounds the screen anchor to the nearest pixel. The line boxes are
  // moved by it and tested against the whole viewport, and the second line counts only when its
  // string is non-empty.
  const IntBox viewport(0, 0, camera.viewportWidth, camera.viewportHeight);
  const bool twoLines = !line2_.empty();
  const bool visible = movedBox(label.line1Box, screenX, screenY).overlaps(viewport) ||
                       (twoLines && movedBox(label.line2Box, screenX, screenY).overlaps(viewport));
  if (!visible) {
    return false;
  }
  // The font receives the unrotated pixel offset from the view centre, not the rotated screen
  // position used for the visibility test.
  const auto x = static_cast<float>(dx);
  const auto y = static_cast<float>(dy);
  font.addPoiLabelText(label, x + label.line1Offset.x, y + label.line1Offset.y,
                       x + label.line2Offset.x, y + label.line2Offset.y, x, y, line1_, line2_,
                       label.textColour, label.haloColour, camera, view3D);
  return true;
}
