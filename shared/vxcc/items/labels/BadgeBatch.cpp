/*
 * Places road-number badges for a frame in two steps. replaceKept places the previous run's badges
 * again at their stored point, and placeNew lays candidate badges along their paths. Both test
 * spacing on a 64×64 grid over the visible area against places already taken this run, and test
 * overlap against a shared label R-tree. A placed badge adds a plate quad to its texture's icon
 * batch and its number through TextureFont::addRotatedText, or goes to the pop-up sink instead.
 * Kept badges fade by a fixed step per run, and changed_ records that another frame is due.
 */
#include "shared/vxcc/items/labels/BadgeBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/RotatedRectBounds.h"
#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/BadgePopupSink.h"
#include "shared/vxcc/items/labels/IconBatch.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/VXStyle.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr double kGridCells = 64.0;
// A new plate is drawn taller in its first frame; a standing plate is taller than a flat one.
constexpr float kNewPlateHeight = 1.25f;
constexpr float kStandingPlateHeight = 1.3f;
// On dense screens a standing plate moves right by this share of its width.
constexpr float kStandingPlateNudge = 1.0f / 40.0f;
// Spacing of new badges along their road in points at zoom 16, flat and in 3D.
constexpr float kBadgeStep = 200.0f;
constexpr float kBadgeStep3D = 10.0f;
// The area new badges are kept in: the visible area grown to 1.5 times its sides.
constexpr double kEnlargedHalfSide = 0.75;

// The text is a fixed buffer that may lack a terminator; strnlen stops at its size.
std::size_t textLength(const BadgeText& badge) {
  return strnlen(badge.text.data(), badge.text.size());
}

std::string_view numberOf(const BadgeText& badge) {
  return {badge.text.data(), textLength(badge)};
}

// Bounds are inclusive, so a span of 0..127 gives 128 / 64 = 2 units per cell.
double cellSide(int32_t minimum, int32_t maximum) {
  return (static_cast<double>(maximum) + 1.0 - minimum) / kGridCells;
}

// Measured in cells from the area's minimum corner; with x bounds 0..127, x = 10 gives 5.
vec2<float> gridPosition(const VXViewState& camera, vec2<int32_t> anchor) {
  const MercatorBox& area = camera.visibleAreas[0];
  return {static_cast<float>((anchor.x - static_cast<double>(area.minX)) /
                             cellSide(area.minX, area.maxX)),
          static_cast<float>((anchor.y - static_cast<double>(area.minY)) /
                             cellSide(area.minY, area.maxY))};
}

int32_t badgeTextureId(const VXStyle& style) {
  const auto& reference = style.text.badge.reference;
  return reference != nullptr ? reference->id : 0;
}

// Grows each axis about its centre to 0.75 × span on each side; x bounds 0..100 give centre 50,
// half 75, and −25..125. The sum is taken in 64 bits, so large bounds cannot overflow it.
MercatorBox enlargedArea(const MercatorBox& area) {
  auto grow = [](int32_t minimum, int32_t maximum, int32_t& low, int32_t& high) {
    const int64_t centre = (static_cast<int64_t>(minimum) + maximum) / 2;
    const double half = kEnlargedHalfSide * (static_cast<double>(maximum) - minimum);
    low = saturatingTruncate(static_cast<double>(centre) - half);
    high = saturatingTruncate(static_cast<double>(centre) + half);
  };
  MercatorBox box;
  grow(area.minX, area.maxX, box.minX, box.maxX);
  grow(area.minY, area.maxY, box.minY, box.maxY);
  return box;
}

bool inside(const MercatorBox& box, vec2<int32_t> point) {
  return point.x >= box.minX && point.x <= box.maxX && point.y >= box.minY && point.y <= box.maxY;
}

}  // namespace

// Packs up to four bytes with the first byte lowest: "A1" gives 0x3141. Shorter numbers leave the
// high bytes zero, and numbers that share their first four bytes share a code.
int32_t BadgeBatch::codeOf(const BadgeText& badge) {
  uint32_t code = 0;
  const std::size_t length = std::min<std::size_t>(textLength(badge), 4);
  for (std::size_t i = 0; i < length; ++i) {
    code |= static_cast<uint32_t>(static_cast<uint8_t>(badge.text[i])) << (8 * i);
  }
  return static_cast<int32_t>(code);
}

// With `both` false, the current list becomes the previous one and the current list ends empty;
// with `both` true, both lists end empty.
void BadgeBatch::clear(bool both) {
  previous_.clear();
  if (both) {
    current_.clear();
  }
  std::swap(previous_, current_);
  changed_ = false;
}

// Badges whose layer code lies outside 0..511 count as not in the set and fade out. Only badges
// that stay shown are copied into the current list.
void BadgeBatch::replaceKept(const Pass& pass, const LayerSet& layers, bool fading) {
  if (!current_.empty()) {
    return;
  }
  for (BadgeText& badge : previous_) {
    const bool layerInSet =
        badge.layerCode >= 0 && badge.layerCode < kLayerCodes && layers.test(badge.layerCode);
    if (placeOne(pass, badge, layerInSet, fading)) {
      current_.push_back(badge);
    }
  }
}

TextureFont* BadgeBatch::fontOf(const Pass& pass, int32_t& fontId) {
  if (pass.fonts == nullptr || pass.style == nullptr) {
    return nullptr;
  }
  const VXBadgeStyle& badge = pass.style->text.badge;
  fontId = pass.view3D ? badge.font3D.id : badge.font.id;
  const auto found = pass.fonts->find(fontId);
  return found == pass.fonts->end() ? nullptr : found->second.get();
}

// Compares squared cell distances: at 15 cells apart (225), a badge with the same code is too
// close (225 < 400), while one with another code is free (225 ≥ 200).
BadgeBatch::Verdict BadgeBatch::spacingVerdict(const std::vector<PlacedBadge>& placed,
                                               vec2<float> grid, int32_t code) {
  for (const PlacedBadge& other : placed) {
    const float dx = grid.x - other.x;
    const float dy = grid.y - other.y;
    const float squared = dx * dx + dy * dy;
    const int32_t minimum = other.code == code ? kSameCodeSpacing : kOtherCodeSpacing;
    if (squared < static_cast<float>(minimum)) {
      return Verdict::TooClose;
    }
  }
  return Verdict::Free;
}

// The text box is measured again when it is invalid or was measured with another font. A badge off
// the layer set is Gone, and only a Free badge is tested for overlap. The box goes into the tree
// unless a free badge collides, so too-close and gone badges keep their space while fading. The
// grid place is recorded in every case.
bool BadgeBatch::placeOne(const Pass& pass, BadgeText& badge, bool layerInSet, bool fading) {
  int32_t fontId = 0;
  TextureFont* font = fontOf(pass, fontId);
  if (font == nullptr || pass.camera == nullptr || pass.placed == nullptr) {
    return false;
  }
  const VXViewState& camera = *pass.camera;
  if (!badge.textBox.valid() || badge.measuredFontId != fontId) {
    badge.textBox = font->measureText(numberOf(badge), 0.0f);
    badge.measuredFontId = fontId;
  }
  if (badge.pointIndex < 0 ||
      static_cast<std::size_t>(badge.pointIndex) >= badge.placedPoints.size()) {
    return false;
  }
  const int32_t code = codeOf(badge);
  const vec2<int32_t> anchor = badge.placedPoints[static_cast<std::size_t>(badge.pointIndex)];
  const vec2<float> grid = gridPosition(camera, anchor);
  Verdict verdict = layerInSet ? spacingVerdict(*pass.placed, grid, code) : Verdict::Gone;

  const BadgeText::ShieldSize size = badge.shieldSize(camera);
  LabelBox box;
  rotatedRectBounds(box, static_cast<float>(anchor.x - camera.centerX),
                    static_cast<float>(anchor.y - camera.centerY), size.mercatorWidth,
                    size.mercatorHeight, camera.angleSin, camera.angleCos);
  if (verdict == Verdict::Free && LabelRTree::overlaps(pass.tree, box)) {
    verdict = Verdict::Collides;
  } else {
    LabelRTree::insert(pass.tree, box);
  }
  pass.placed->push_back({grid.x, grid.y, code});

  float alpha = badge.textColour.a;
  bool stays = verdict == Verdict::Free;
  // A hidden badge at alpha 0.4 drops to 0.2 and stays; from 0.2 it reaches 0 and stays is false.
  // A free badge at 1.0 rises to 1.2 and is clamped back to 1.0.
  if (fading) {
    alpha += stays ? kFadeStep : -kFadeStep;
    stays = stays || alpha > 0.0f;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
  } else if (!stays) {
    return false;
  }
  badge.textColour.a = alpha;
  // Any alpha between the ends means a fade is under way.
  if (alpha != 0.0f && alpha != 1.0f) {
    changed_ = true;
  }
  const auto opacity = static_cast<uint8_t>(saturatingTruncate(alpha * 255.0f));
  // A fully faded badge is dropped without drawing.
  if (opacity == 0) {
    return false;
  }
  // In pop-up mode the sink gets the badge and neither the plate nor the number is drawn here.
  if (pass.popup != nullptr) {
    pass.popup->addPopupBadge({static_cast<float>(anchor.x), static_cast<float>(anchor.y)}, badge);
    return stays;
  }
  const float height = pass.view3D ? size.height * kStandingPlateHeight : size.height;
  appendPlate(pass, badge,
              plateCorners(camera, anchor, size.width, height, pass.view3D, camera.density > 1.0f),
              opacity);
  addNumber(pass, *font, badge, anchor);
  return stays;
}

// Each place that lands inside the enlarged area adds a copy of the badge to the current list,
// with pointIndex set to that place, so one road can yield several kept badges. Numbers are drawn
// only when `initial` is set.
void BadgeBatch::placeNew(const Pass& pass, bool initial, std::span<BadgeText* const> candidates) {
  int32_t fontId = 0;
  TextureFont* font = fontOf(pass, fontId);
  if (font == nullptr || pass.camera == nullptr || pass.placed == nullptr) {
    return;
  }
  const VXViewState& camera = *pass.camera;
  const MercatorBox& area = camera.visibleAreas[0];
  const MercatorBox enlarged = enlargedArea(area);
  const auto unitX = static_cast<float>(cellSide(area.minX, area.maxX));
  const auto unitY = static_cast<float>(cellSide(area.minY, area.maxY));
  // The spacing in points is divided by the zoom scale at zoom − 1, truncated.
  const float step = (pass.view3D ? kBadgeStep3D : kBadgeStep) /
                     ZoomScaleTable::scale(saturatingTruncate(camera.zoom - 1.0f));
  const int32_t textureId = badgeTextureId(*pass.style);

  for (BadgeText* badge : candidates) {
    if (badge == nullptr) {
      continue;
    }
    badge->textureKey = textureId;
    if (!badge->textBox.valid() || badge->measuredFontId != fontId ||
        badge->measuredDensity != camera.density) {
      badge->textBox = font->measureText(numberOf(*badge), 0.0f);
      badge->measuredFontId = fontId;
      badge->measuredDensity = camera.density;
    }
    if (!badge->textBox.valid()) {
      continue;
    }
    const int32_t code = codeOf(*badge);
    BadgeText::ShieldSize size = badge->shieldSize(camera);
    // Height and mercatorWidth are scaled for the first frame; mercatorHeight is left as it is.
    size.height *= kNewPlateHeight;
    size.mercatorWidth *= kNewPlateHeight;
    badge->placedPoints.clear();
    // The last index is size − 1, so an empty path passes −1.
    badge->placeAlongPath(0, static_cast<int>(badge->pathPoints.size()) - 1, step, 0.0f, camera,
                          pass.tree, badge->pathOrigin, *pass.placed, code, unitX, unitY,
                          kSameCodeSpacing, kOtherCodeSpacing, size.mercatorWidth,
                          size.mercatorHeight);
    badge->textColour.a = 1.0f;
    for (std::size_t i = 0; i < badge->placedPoints.size(); ++i) {
      const vec2<int32_t> point = badge->placedPoints[i];
      if (!inside(enlarged, point)) {
        continue;
      }
      if (pass.popup != nullptr) {
        pass.popup->addPopupBadge({static_cast<float>(point.x), static_cast<float>(point.y)},
                                  *badge);
        continue;
      }
      changed_ = true;
      appendPlate(pass, *badge,
                  plateCorners(camera, point, size.width, size.height, pass.view3D, false), 255);
      if (initial) {
        addNumber(pass, *font, *badge, point);
      }
      // The index is clamped to fit the int16 field.
      badge->pointIndex = static_cast<int16_t>(std::min<std::size_t>(i, INT16_MAX));
      current_.push_back(*badge);
    }
  }
}

// Starts from a rectangle centred on the origin. In 3D it is nudged right and tilted about the x
// axis. It is then rotated by −angle and moved by the anchor's offset from the view centre times
// the scale, with y negated. At angle 90, a corner (1, 0) becomes (0, −1) before the move.
LabelGeometry::QuadCorners BadgeBatch::plateCorners(const VXViewState& camera, vec2<int32_t> anchor,
                                                    float width, float height, bool view3D,
                                                    bool nudge) {
  const float halfWidth = width / 2.0f;
  const float halfHeight = height / 2.0f;
  LabelGeometry::QuadCorners corners = {{{-halfWidth, -halfHeight, 0.0f},
                                         {halfWidth, -halfHeight, 0.0f},
                                         {halfWidth, halfHeight, 0.0f},
                                         {-halfWidth, halfHeight, 0.0f}}};
  if (view3D) {
    const float shift = nudge ? width * kStandingPlateNudge : 0.0f;
    // Plates stand at the camera's tilt whatever the density: the tilt is an angle, and the
    // density only scales lengths.
    const float tilt = camera.currentCamera().tilt * kDegreesToRadians;
    const float tiltCos = std::cos(tilt);
    const float tiltSin = std::sin(tilt);
    for (auto& corner : corners) {
      corner[0] += shift;
      // With z starting at 0, y becomes y·cos(tilt) and z becomes y·sin(tilt).
      const float y = corner[1] * tiltCos - corner[2] * tiltSin;
      const float z = corner[1] * tiltSin + corner[2] * tiltCos;
      corner[1] = y;
      corner[2] = z;
    }
  }
  const float turn = -camera.angle * kDegreesToRadians;
  const float turnCos = std::cos(turn);
  const float turnSin = std::sin(turn);
  const auto moveX = static_cast<float>((anchor.x - camera.centerX) * camera.scale);
  const auto moveY = static_cast<float>(-(anchor.y - camera.centerY) * camera.scale);
  for (auto& corner : corners) {
    const float x = corner[0] * turnCos - corner[1] * turnSin;
    const float y = corner[0] * turnSin + corner[1] * turnCos;
    corner[0] = x + moveX;
    corner[1] = y + moveY;
  }
  return corners;
}

void BadgeBatch::appendPlate(const Pass& pass, const BadgeText& badge,
                             const LabelGeometry::QuadCorners& corners, uint8_t alpha) {
  if (pass.icons == nullptr) {
    return;
  }
  // The plate is white, with only its alpha taken from the fade.
  pass.icons->batchFor(badge.textureKey)
      .appendQuad(corners, {badge.texLeft, badge.texRight, badge.texTop, badge.texBottom},
                  {255, 255, 255, alpha});
}

// Offsets from the view centre are scaled by scale × density into pixels. In 2D, a number whose
// box lies wholly off the viewport is skipped; the 3D view does no such test. x and y place the
// box's centre on the anchor by subtracting half its size and its minimum corner, and the anchor
// offset serves as the pivot for turning.
void BadgeBatch::addNumber(const Pass& pass, TextureFont& font, const BadgeText& badge,
                           vec2<int32_t> anchor) {
  const VXViewState& camera = *pass.camera;
  const double pixels = static_cast<double>(camera.scale) * camera.density;
  const double dx = (anchor.x - camera.centerX) * pixels;
  const double dy = -(anchor.y - camera.centerY) * pixels;
  if (!std::isfinite(dx) || !std::isfinite(dy) || !badge.textBox.valid()) {
    return;
  }
  if (!pass.view3D) {
    // The number's box centred on the anchor's place on screen, y up from the bottom edge.
    const double screenX =
        std::floor(dx * camera.angleCos + dy * camera.angleSin + camera.viewportWidth / 2.0 + 0.5);
    const double screenY =
        std::floor(dy * camera.angleCos - dx * camera.angleSin + camera.viewportHeight / 2.0 + 0.5);
    const double halfWidth = static_cast<double>(badge.textBox.width()) / 2.0;
    const double halfHeight = static_cast<double>(badge.textBox.height()) / 2.0;
    const bool onScreen =
        screenX + halfWidth >= 0.0 && screenX - halfWidth <= camera.viewportWidth &&
        screenY + halfHeight >= 0.0 && screenY - halfHeight <= camera.viewportHeight;
    if (!onScreen) {
      return;
    }
  }
  const MapLabel number(std::string(numberOf(badge)), 0.0, 0.0, 0, 0, 0, badge.textColour,
                        badge.haloColour, badge.measuredFontId, 0.0f, 0.0f, false, 0);
  const auto x = static_cast<float>(dx - static_cast<double>(badge.textBox.width()) / 2.0 -
                                    badge.textBox.minimum.x);
  const auto y = static_cast<float>(dy - static_cast<double>(badge.textBox.height()) / 2.0 -
                                    badge.textBox.minimum.y);
  font.addRotatedText(number, x, y, static_cast<float>(dx), static_cast<float>(dy),
                      badge.textColour, badge.haloColour, camera, pass.view3D);
}
