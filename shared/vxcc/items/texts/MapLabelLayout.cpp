// The geometry step of a name label: where its lines are drawn and the boxes it takes in
// the collision tree.
#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/geometry/RotatedRectBounds.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Bounds of the stable pass's height factor: a label at the focus still gets 1.2 times its height,
// the farthest at most 10 times.
constexpr float kMinimumFocusFactor = 1.2f;
constexpr float kMaximumFocusFactor = 10.0f;
// Names this short are hard to read among others: they get more room unless they were
// already shown.
constexpr std::size_t kShortName = 3;

bool positiveFinite(float value) {
  return std::isfinite(value) && value > 0.0f;
}

// An empty box's corner counts as 0, so that it moves nothing.
float cornerX(const IntBox& box) {
  return box.valid() ? static_cast<float>(box.minimum.x) : 0.0f;
}
float cornerY(const IntBox& box) {
  return box.valid() ? static_cast<float>(box.minimum.y) : 0.0f;
}
// An empty box counts as row -1, so lastRow + 1 is 0 and moves nothing.
float lastRow(const IntBox& box) {
  return box.valid() ? static_cast<float>(box.maximum.y) : -1.0f;
}

uint32_t truncatedCoordinate(double value) {
  return static_cast<uint32_t>(saturatingTruncate(value));
}

}  // namespace

void MapLabel::layoutBoxes(const VXViewState& view, int mode, float iconSize, float fontPixelSize,
                           vec2<float> focus, int requestedPosition, bool previouslyPlaced) {
  // A label with neither name nor icon keeps its earlier boxes untouched.
  if (name.empty() && !hasIcon) {
    return;
  }
  // Every size below divides by scale and density; the boxes are emptied rather than left from an
  // earlier view.
  if (!positiveFinite(view.scale) || !positiveFinite(view.density)) {
    textBox.bounds = IntBox();
    iconBox.bounds = IntBox();
    return;
  }
  // Device pixels become Mercator units by dividing by k = scale × density.
  const double k = static_cast<double>(view.scale) * view.density;
  const auto w1 = static_cast<float>(line1Box.width());
  const auto h1 = static_cast<float>(line1Box.height());
  const auto w2 = static_cast<float>(line2Box.width());
  const auto h2 = static_cast<float>(line2Box.height());
  const bool twoLines = line2Box.valid();

  double centreX = anchorX;
  double centreY = anchorY;
  float textWidth = 0.0f;
  float textHeight = 0.0f;
  if (!name.empty()) {
    // Line gap as a percent of the font size: 40 plus spacing. Example: a 20-pixel font with
    // spacing 10 gives 10 pixels.
    const float gap = twoLines ? fontPixelSize * (40.0f + spacing) / 100.0f : 0.0f;
    // A label with an icon that asks for the centre is moved to side 1.
    position = hasIcon && requestedPosition == 0 ? 1 : requestedPosition;
    const float half2 = twoLines ? (h2 + gap) / 2.0f : 0.0f;
    line1Offset = {-w1 / 2.0f - cornerX(line1Box), half2 - h1 / 2.0f - cornerY(line1Box)};
    line2Offset = twoLines ? vec2<float>{-w2 / 2.0f - cornerX(line2Box),
                                         -(lastRow(line2Box) + 1.0f) - gap / 2.0f}
                           : vec2<float>{0.0f, 0.0f};
    if (position == 1 || position == 2) {
      float v = 0.0f;
      if (hasIcon) {
        // With an icon, v is half of (last line's height + half the scaled icon) plus the scaled
        // icon gap in pixels. Example: h1 20, icon 32, iconScale 1, gap 4, density 2 gives
        // (20+16)/2 + 8 = 26.
        const float t = twoLines ? h2 : h1;
        v = (t + iconSize / 2.0f * iconScale) / 2.0f + iconScale * iconGap * view.density;
      } else {
        v = splitOffset != 0 ? h1 + h2 : h1;
      }
      float shift = half2 + v;
      if (position == 2) {
        shift = -shift;
      }
      line1Offset.y += shift;
      if (twoLines) {
        line2Offset.y += shift;
      }
      // The pixel shift becomes Mercator through k and is turned by the view's angle, so the box
      // centre moves with the drawn lines.
      centreX = anchorX + shift / k * view.angleSin;
      centreY = anchorY - shift / k * view.angleCos;
    }
    const bool split = splitOffset != 0;
    textWidth = static_cast<float>((split ? std::max(w1, w2) : w1) / k);
    textHeight = static_cast<float>((gap + (split ? h1 + h2 : h1)) / k);
    if (twoLines) {
      // Two lines get 10% more width.
      textWidth += textWidth / 10.0f;
    }
    // Offsets are rounded to whole pixels only after all shifts are added.
    line1Offset = {std::round(line1Offset.x), std::round(line1Offset.y)};
    line2Offset = {std::round(line2Offset.x), std::round(line2Offset.y)};
  }

  const auto relX = static_cast<float>(centreX - view.centerX);
  const auto relY = static_cast<float>(centreY - view.centerY);
  if (!name.empty()) {
    float focusFactor = 1.0f;
    if (mode == kStablePass) {
      const float dx = relX - focus.x;
      const float dy = relY - focus.y;
      // Example: a label 2000 Mercator units from the focus at scale 0.1 gives sqrt(200 / 20) ≈
      // 3.16, inside the clamp.
      focusFactor = std::sqrt(std::sqrt(dx * dx + dy * dy) * view.scale / 20.0f);
      // NaN stays NaN through clamp; the smallest factor stands in for it.
      focusFactor = std::isnan(focusFactor)
                        ? kMinimumFocusFactor
                        : std::clamp(focusFactor, kMinimumFocusFactor, kMaximumFocusFactor);
    }
    // 1.2 times the first line's height in points, times boxScale, converted to Mercator.
    const float margin = h1 / view.density * 1.2f * boxScale / view.scale;
    float crowding = 1.0f;
    // Example: an unplaced "Ely" grows by 1.5 and a longer unplaced name by 1.2; a label placed in
    // the previous run keeps 1.
    if (!previouslyPlaced) {
      crowding = name.size() <= kShortName ? 1.5f : 1.2f;
    }
    // Only labels with an icon carry the anchor's coordinates as owner; others get 0.
    textBox.ownerA = hasIcon ? truncatedCoordinate(anchorX) : 0;
    textBox.ownerB = hasIcon ? truncatedCoordinate(anchorY) : 0;
    rotatedRectBounds(textBox, relX, relY, (textWidth + margin) * crowding,
                      (textHeight * focusFactor + margin) * crowding, view.angleSin, view.angleCos);
  }
  if (hasIcon) {
    // Alone, the icon takes the room a name would have shared with it.
    const float side = (name.empty() ? iconSize : iconSize / 2.0f) / view.scale / view.density;
    iconBox.ownerA = truncatedCoordinate(anchorX);
    iconBox.ownerB = truncatedCoordinate(anchorY);
    rotatedRectBounds(iconBox, static_cast<float>(anchorX - view.centerX),
                      static_cast<float>(anchorY - view.centerY), side, side, view.angleSin,
                      view.angleCos);
  }
}
