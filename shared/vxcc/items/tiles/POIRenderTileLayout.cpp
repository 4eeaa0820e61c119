/*
 * Lays out place icons, cluster badges and count labels as quads in screen points around the view
 * centre. layoutLabels takes one category's records in order. Each record gets a collision box,
 * which is grown if its position was not placed in the previous run. A record whose box overlaps
 * one already in the label index is skipped unless it is forced; otherwise its box is inserted,
 * its position is noted, and its badge and icon are emitted. layoutIcons draws the icons of labels
 * that are already chosen, pinned inside the viewport, and uprightQuad builds every quad.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/RotatedRectBounds.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/ClusterBadgeSink.h"
#include "shared/vxcc/items/labels/ClusterCountText.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Degrees to radians: pi / 180.
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kSingleBoxWidth = 18.0f;
constexpr float kClusterBoxWidth = 24.0f;
constexpr float kBoxHeight = 18.0f;
// A position not placed before needs more room to take its place.
constexpr float kNewPositionGrowth = 1.5f;
// Texture ids of the black base layer of two-layer icons lie this far above the icon's.
constexpr int32_t kBaseLayerTextureOffset = 1000;
// The digit strip's glyphs are this many pixels high.
constexpr float kDigitGlyphHeight = 52.0f;
constexpr LabelGeometry::ColourBytes kBlack{0, 0, 0, 255};
// The icon batches modulate their textures by the vertex colour: white keeps the atlas's own
// colours, where black would draw every coloured icon and badge plate as a black shape.
constexpr LabelGeometry::ColourBytes kWhite{255, 255, 255, 255};

// The layout divides by scale and multiplies by density, so a missing view, a non-positive scale
// or density, or a non-finite one yields no layout.
bool usableView(const VXViewState* view) {
  return view != nullptr && view->scale > 0.0f && std::isfinite(view->scale) &&
         view->density > 0.0f && std::isfinite(view->density);
}

// Truncates rather than rounds: 0.5 gives 127.5 and so 127. NaN fails both comparisons and gives
// 0.
uint8_t colourByte(float component) {
  const float scaled = component * 255.0f;
  return scaled >= 255.0f ? 255 : (scaled > 0.0f ? static_cast<uint8_t>(scaled) : 0);
}

// Mercator (x, y) as screen points around the view centre, y up, unturned.
vec2<float> screenPoints(const VXViewState& view, double x, double y) {
  // The y axis is negated so that larger Mercator y draws higher on screen.
  return {static_cast<float>((x - view.centerX) * view.scale),
          static_cast<float>(-(y - view.centerY) * view.scale)};
}

// A w × h quad centred on `centre` that stays upright on screen while the map turns, and in
// 3D stands up by the camera's tilt.
LabelGeometry::QuadCorners uprightQuad(const VXViewState& view, bool view3D, vec2<float> centre,
                                       float halfWidth, float halfHeight) {
  // Turning by the negative of the map angle cancels the map's rotation, so the quad stays level
  // on screen.
  const float turn = -view.angle * kRadiansPerDegree;
  const float c = std::cos(turn);
  const float s = std::sin(turn);
  float rise = 0.0f;
  float depth = 1.0f;
  // In 3D the vertical half is shortened by cos(tilt) and lifted into z by sin(tilt); at zero tilt
  // the quad is the same as the flat one.
  if (view3D) {
    const float tilt = view.currentCamera().tilt * kRadiansPerDegree;
    rise = std::sin(tilt);
    depth = std::cos(tilt);
  }
  const auto corner = [&](float ox, float oy) {
    const float flatY = oy * depth;
    return LabelGeometry::QuadCorner{centre.x + ox * c - flatY * s, centre.y + ox * s + flatY * c,
                                     oy * rise};
  };
  // Corners in order: bottom-left, bottom-right, top-right, top-left, with y up.
  return {corner(-halfWidth, -halfHeight), corner(halfWidth, -halfHeight),
          corner(halfWidth, halfHeight), corner(-halfWidth, halfHeight)};
}

// The count badge of a cluster at (x, y): its plate, then its count in the digit strip's
// batch or as a measured label.
void layoutCount(const PlaceIconLayoutContext& context, const IconRecord& record,
                 std::vector<MapLabel>& labels) {
  const VXViewState& view = *context.view;
  const ClusterBadgePlate* plate = context.badgePlate;
  // Without a plate the count sits on the record's own position.
  const float offsetX = plate != nullptr ? plate->textOffsetX : 0.0f;
  const float offsetY = plate != nullptr ? plate->textOffsetY : 0.0f;
  // The offset is upright on screen: turned with the map into Mercator units.
  const double mercatorX =
      record.x + (offsetX * view.angleCos - offsetY * view.angleSin) / view.scale;
  const double mercatorY =
      record.y + (offsetX * view.angleSin + offsetY * view.angleCos) / view.scale;
  // The plate is drawn only if it has a texture and a main batch exists; the count is still laid
  // out otherwise.
  if (plate != nullptr && plate->textureId != 0 && context.mainIcons != nullptr) {
    context.mainIcons->appendIconQuad(
        plate->textureId,
        uprightQuad(view, context.view3D, screenPoints(view, mercatorX, mercatorY),
                    plate->width * 0.5f, plate->height * 0.5f),
        plate->texRect, kWhite, true);
  }
  // The count passed on is one more than members, so a cluster record with 4 members passes 5.
  std::string text = clusterCountText(static_cast<uint32_t>(record.members) + 1);
  if (context.digitBadges != nullptr) {
    // Device pixels from the view centre, turned back upright.
    const double dx = (mercatorX - view.centerX) * view.scale * view.density;
    const double dy = (mercatorY - view.centerY) * view.scale * view.density;
    const vec2<float> offset{static_cast<float>(dx * view.angleCos + dy * view.angleSin),
                             static_cast<float>(dy * view.angleCos - dx * view.angleSin)};
    // Example: textSize 13 at density 2 gives 13 × 2 / 52 = 0.5, which becomes 0.375 when
    // screenScale is exactly 3.
    float scale = (plate != nullptr ? plate->textSize : 0.0f) * view.density / kDigitGlyphHeight;
    if (view.screenScale == 3.0f) {
      scale *= 0.75f;
    }
    context.digitBadges->addBadge(offset, std::move(text), scale);
    return;
  }
  // With neither a digit batch nor a count font, the cluster gets its plate but no count.
  if (context.countFont == nullptr) {
    return;
  }
  // The text is measured so that the count label carries its box.
  const IntBox box = context.countFont->measureText(text, 0.0f);
  labels.emplace_back(std::move(text), mercatorX, mercatorY, box, 0, 0, 0, context.countTextColour,
                      context.countHaloColour, context.countFontId, 0.0f, 0.0f, true, 1);
}

void layoutIcon(const PlaceIconLayoutContext& context, const IconRecord& record,
                const PlaceIcon& icon) {
  const VXViewState& view = *context.view;
  // A non-positive atlas scale counts as 1, which avoids a division by zero.
  const float atlasScale = icon.atlasScale > 0.0f ? icon.atlasScale : 1.0f;
  const LabelGeometry::QuadCorners quad =
      uprightQuad(view, context.view3D, screenPoints(view, record.x, record.y),
                  icon.width / atlasScale * 0.5f, icon.height / atlasScale * 0.5f);
  // A single-layer icon goes to the main batch, white so that the atlas colours show unchanged.
  if (!icon.secondLayer) {
    if (context.mainIcons != nullptr) {
      context.mainIcons->appendIconQuad(icon.textureId, quad, icon.texRect, kWhite, true);
    }
    return;
  }
  if (context.secondIcons == nullptr) {
    return;
  }
  // The black base layer is only appended below detail 2, and always before the tinted layer.
  if (context.detail < 2) {
    context.secondIcons->appendIconQuad(icon.textureId + kBaseLayerTextureOffset, quad,
                                        icon.texRect, kBlack, true);
  }
  const LabelGeometry::ColourBytes tint{colourByte(icon.colour.r), colourByte(icon.colour.g),
                                        colourByte(icon.colour.b), colourByte(icon.colour.a)};
  context.secondIcons->appendIconQuad(icon.textureId, quad, icon.texRect, tint, true);
}

}  // namespace

// Example: a cluster not placed before gets 24 × 1.5 by 18 × 1.5 = 36 × 27 points, while a single
// record placed before gets 18 × 18.
vec2<float> POIRenderTile::layoutBoxSize(bool cluster, bool placedBefore) {
  const float growth = placedBefore ? 1.0f : kNewPositionGrowth;
  return {(cluster ? kClusterBoxWidth : kSingleBoxWidth) * growth, kBoxHeight * growth};
}

// Kind 2 takes the top-left quarter, kinds 3 and 4 the top-right, and every other kind the
// bottom-left.
LabelGeometry::TextureRect POIRenderTile::placeKindTextureRect(int32_t placeKind) {
  // Left, right, top, bottom.
  switch (placeKind) {
    case 2:
      return {0.0f, 0.5f, 0.0f, 0.5f};
    case 3:
    case 4:
      return {0.5f, 1.0f, 0.0f, 0.5f};
    default:
      return {0.0f, 0.5f, 0.5f, 1.0f};
  }
}

std::vector<MapLabel> POIRenderTile::layoutLabels(const PlaceIconLayoutContext& context,
                                                  std::span<const IconRecord> records,
                                                  const PlaceIcon& icon) {
  std::vector<MapLabel> labels;
  if (!usableView(context.view) || context.labelIndex == nullptr) {
    return labels;
  }
  const VXViewState& view = *context.view;
  for (const IconRecord& record : records) {
    // The key is looked up in the previous run's positions and, once placed, added to this run's
    // positions.
    const uint64_t key = placedPositionKey(record.x, record.y);
    const bool cluster = record.members != 0;
    const bool placedBefore =
        context.previousPositions != nullptr && context.previousPositions->count(key) != 0;
    const vec2<float> size = layoutBoxSize(cluster, placedBefore);
    LabelBox box;
    // The box is built around the view centre in Mercator units; dividing by scale turns the size
    // in points into Mercator.
    rotatedRectBounds(box, static_cast<float>(record.x - view.centerX),
                      static_cast<float>(record.y - view.centerY), size.x / view.scale,
                      size.y / view.scale, view.angleSin, view.angleCos);
    const bool forced = record.reserved != 0;
    // Records are tried in order, so an earlier record wins any overlap. A forced record is
    // inserted even where it overlaps others.
    if (!forced && LabelRTree::overlaps(context.labelIndex, box)) {
      continue;
    }
    LabelRTree::insert(context.labelIndex, box);
    if (context.placedPositions != nullptr) {
      context.placedPositions->insert(key);
    }
    if (cluster) {
      // The badge comes before the icon, so its plate is appended to the main batch ahead of the
      // icon.
      layoutCount(context, record, labels);
    }
    layoutIcon(context, record, icon);
  }
  return labels;
}

void POIRenderTile::layoutIcons(const PlaceIconLayoutContext& context,
                                std::span<const MapLabel* const> labels,
                                const std::unordered_map<int32_t, PlaceIcon>& icons) {
  if (!usableView(context.view) || context.mainIcons == nullptr) {
    return;
  }
  const VXViewState& view = *context.view;
  // Half the viewport on each side of the centre, used to pin icons to the screen's edges.
  const float halfScreenWidth = static_cast<float>(view.viewportWidth) * 0.5f;
  const float halfScreenHeight = static_cast<float>(view.viewportHeight) * 0.5f;
  for (const MapLabel* label : labels) {
    if (label == nullptr || !label->hasIcon) {
      continue;
    }
    const auto found = icons.find(label->categoryCode);
    if (found == icons.end()) {
      continue;
    }
    const PlaceIcon& icon = found->second;
    vec2<float> centre = screenPoints(view, label->anchorX, label->anchorY);
    // NaN stays NaN through clamp: such a label has no place on screen.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) {
      continue;
    }
    // A label off screen keeps its icon, pinned at the nearest edge.
    centre.x = std::clamp(centre.x, -halfScreenWidth, halfScreenWidth);
    centre.y = std::clamp(centre.y, -halfScreenHeight, halfScreenHeight);
    const float atlasScale = icon.atlasScale > 0.0f ? icon.atlasScale : 1.0f;
    // The label's own icon scale multiplies the icon's size, after the atlas scale is divided out.
    const float scale = label->iconScale;
    context.mainIcons->appendIconQuad(
        icon.textureId,
        uprightQuad(view, context.view3D, centre, icon.width / atlasScale * scale * 0.5f,
                    icon.height / atlasScale * scale * 0.5f),
        placeKindTextureRect(label->placeKind), {255, 255, 255, 255}, false);
  }
}
