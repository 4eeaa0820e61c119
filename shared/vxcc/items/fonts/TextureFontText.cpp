/*
 * Builds textured glyph quads for label text into two vertex batches owned by TextureFont: a
 * screen batch for flat text, and a map batch for text that is then turned into the view or bent
 * along a path. Each run first reorders right-to-left text when needed, then walks the glyphs with
 * GlyphWalk. For every glyph it appends a quad with positions, texture coordinates and text
 * colour, plus a matching halo colour. The map-batch entry points note the batch's vertex count
 * before adding text, so that turnForView moves only the vertices just added. An atlas reset,
 * whether present before the call or raised during the walk, makes the calls return false, and
 * addText uploads a dirty atlas only after a run that completed.
 */
#include <cmath>
#include <string>

#include "shared/vxcc/items/texts/LabelGeometry.h"
#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/items/fonts/GlyphWalk.h"
#include "shared/vxcc/items/fonts/RightToLeft.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr float kDegreesToRadians = 0.01745329f;

// Splits a packed colour into four bytes, lowest byte first: 0x11223344 gives {0x44, 0x33, 0x22,
// 0x11}.
LabelGeometry::ColourBytes colourBytes(uint32_t packed) {
  return {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
          static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
}

// The text as it is laid out: reordered into `storage` only when that changes it.
std::string_view laidOutText(std::string_view text, std::string& storage) {
  // Unchanged text is returned as the caller's own view, with no copy. Otherwise the result points
  // into `storage`, which must outlive its use.
  if (!needsRightToLeftReordering(text)) {
    return text;
  }
  storage.assign(text);
  reorderRightToLeft(storage);
  return storage;
}

bool isFinite(vec2<float> point) {
  return std::isfinite(point.x) && std::isfinite(point.y);
}

}  // namespace

// The quad hangs down from (x0, y0) by the glyph height, with corners bottom-left, bottom-right,
// top-right, top-left. For example, a 10×12 glyph at (5, 20) spans x 5..15 and y 8..20.
void TextureFont::appendGlyphQuad(GlyphBatch& batch, const TexGlyph& glyph, float x0, float y0,
                                  uint32_t textColour, uint32_t haloColour) {
  const auto width = static_cast<float>(glyph.width);
  const auto height = static_cast<float>(glyph.height);
  const LabelGeometry::QuadCorners corners = {{{x0, y0 - height, 0.0f},
                                               {x0 + width, y0 - height, 0.0f},
                                               {x0 + width, y0, 0.0f},
                                               {x0, y0, 0.0f}}};
  const LabelGeometry::TextureRect rect = {glyph.texLeft, glyph.texRight, glyph.texTop,
                                           glyph.texBottom};
  LabelGeometry::appendQuad(&batch.positions, &batch.texCoords, &batch.textColours, corners, rect,
                            colourBytes(textColour));
  // With null positions and texture coordinates only the halo colours grow, keeping one halo
  // colour per text vertex.
  LabelGeometry::appendQuad(nullptr, nullptr, &batch.haloColours, corners, rect,
                            colourBytes(haloColour));
}

// Lays out the glyph box in its own frame, starting at its left bearing from the anchor with its
// top raised by baselineOffset. It then rotates each corner by the given cosine and sine about the
// anchor; with cosine 0 and sine 1, a corner at (u, v) lands at (anchor.x − v, anchor.y + u).
void TextureFont::appendRotatedGlyphQuad(GlyphBatch& batch, const TexGlyph& glyph,
                                         vec2<float> anchor, float cosine, float sine,
                                         float baselineOffset, uint32_t textColour,
                                         uint32_t haloColour) {
  const auto left = static_cast<float>(glyph.left);
  const auto right = left + static_cast<float>(glyph.width);
  const float top = static_cast<float>(glyph.top) + baselineOffset;
  const float bottom = top - static_cast<float>(glyph.height);
  auto turned = [&](float u, float v) -> LabelGeometry::QuadCorner {
    return {anchor.x + u * cosine - v * sine, anchor.y + u * sine + v * cosine, 0.0f};
  };
  const LabelGeometry::QuadCorners corners = {
      {turned(left, bottom), turned(right, bottom), turned(right, top), turned(left, top)}};
  const LabelGeometry::TextureRect rect = {glyph.texLeft, glyph.texRight, glyph.texTop,
                                           glyph.texBottom};
  LabelGeometry::appendQuad(&batch.positions, &batch.texCoords, &batch.textColours, corners, rect,
                            colourBytes(textColour));
  LabelGeometry::appendQuad(nullptr, nullptr, &batch.haloColours, corners, rect,
                            colourBytes(haloColour));
}

// After each glyph the pen moves by the kerning to the next glyph, the extra spacing and the
// glyph's advance. Each quad starts at the glyph's left bearing from the pen and at its top offset
// above y.
bool TextureFont::addGlyphRun(std::string_view text, float x, float y, const GLColor& textColour,
                              const GLColor& haloColour, float spacingPercent, bool shiftFirstGlyph,
                              GlyphBatch& batch) {
  if (atlasReset) {
    return false;
  }
  std::string storage;
  text = laidOutText(text, storage);
  const uint32_t textBytes = GLColor::toPacked(textColour);
  const uint32_t haloBytes = GLColor::toPacked(haloColour);
  // Spacing is a share of the font size: at fontSize 20 and spacingPercent 10, each glyph gets 2
  // extra units.
  const float spacing = fontSize * spacingPercent / 100.0f;
  float penX = x;
  bool first = true;
  GlyphWalk walk(*this, text);
  while (walk.next()) {
    const TexGlyph& glyph = walk.glyph();
    // Cancelling the first glyph's left bearing makes its ink start exactly at x.
    if (first && shiftFirstGlyph) {
      penX -= static_cast<float>(glyph.left);
    }
    first = false;
    appendGlyphQuad(batch, glyph, penX + static_cast<float>(glyph.left),
                    y + static_cast<float>(glyph.top), textBytes, haloBytes);
    penX += static_cast<float>(walk.kerningToNext()) + spacing + glyph.advance;
  }
  // The walk can reset the atlas part-way; quads already appended stay in the batch, and false
  // reports the reset.
  return !walk.atlasReset();
}

// Map-batch text with spacing and no first-glyph shift; callers turn it into the view afterwards.
bool TextureFont::addSpacedText(std::string_view text, float x, float y, const GLColor& textColour,
                                const GLColor& haloColour, float spacingPercent) {
  return addGlyphRun(text, x, y, textColour, haloColour, spacingPercent, false, mapBatch);
}

bool TextureFont::addText(std::string_view text, float x, float y, const GLColor& textColour,
                          const GLColor& haloColour) {
  // Screen text keeps its first glyph flush with x.
  const bool added = addGlyphRun(text, x, y, textColour, haloColour, 0.0f, true, screenBatch);
  if (added && atlasDirty) {
    uploadAtlas();
  }
  return added;
}

// Works on the map batch's positions, three floats per vertex, from vertex `first` to the end.
// Standing text is first rotated in the y–z plane about pivotY by the camera tilt, and may then be
// lifted by elevation. Every vertex is finally rotated in x–y about the pivot by the view angle.
void TextureFont::turnForView(std::size_t first, float pivotX, float pivotY,
                              const VXViewState& view, bool standUp, bool tiltAlways,
                              float elevation) {
  const float tilt = view.currentCamera().tilt * kDegreesToRadians;
  const float tiltCos = std::cos(tilt);
  const float tiltSin = std::sin(tilt);
  // Standing text tilts when tiltAlways is set or the elevation is 0; elevated standing text is
  // only lifted.
  const bool standUpTilt = standUp && (tiltAlways || elevation == 0.0f);
  std::vector<float>& positions = mapBatch.positions;
  // The `i + 2 < size` bound skips a trailing incomplete triple.
  for (std::size_t i = first * 3; i + 2 < positions.size(); i += 3) {
    float& x = positions[i];
    float& y = positions[i + 1];
    float& z = positions[i + 2];
    if (standUpTilt) {
      const float dy = y - pivotY;
      // The new y goes to a temporary because z's update below still needs the old y.
      const float standingY = pivotY + dy * tiltCos - z * tiltSin;
      z = z * tiltCos + dy * tiltSin;
      y = standingY;
    }
    if (standUp && !tiltAlways) {
      z += elevation;
    }
    const float dx = x - pivotX;
    const float dy = y - pivotY;
    // With angleCos 0 and angleSin 1, an offset (1, 0) from the pivot becomes (0, −1).
    x = pivotX + dx * view.angleCos + dy * view.angleSin;
    y = pivotY + dy * view.angleCos - dx * view.angleSin;
  }
}

// A two-line label draws firstLine at (x, y) and secondLine at (x2, y2); a single line draws
// label.name, not firstLine. The `&&` skips the second line once the first returns false. Every
// vertex added since `first` is turned together about the pivot.
bool TextureFont::addPoiLabelText(const MapLabel& label, float x, float y, float x2, float y2,
                                  float pivotX, float pivotY, std::string_view firstLine,
                                  std::string_view secondLine, const GLColor& textColour,
                                  const GLColor& haloColour, const VXViewState& view,
                                  bool standUp) {
  if (atlasReset) {
    return false;
  }
  const std::size_t first = mapBatch.vertexCount();
  bool added = false;
  if (!secondLine.empty()) {
    added = addSpacedText(firstLine, x, y, textColour, haloColour, label.spacing) &&
            addSpacedText(secondLine, x2, y2, textColour, haloColour, label.spacing);
  } else {
    added = addSpacedText(label.name, x, y, textColour, haloColour, label.spacing);
  }
  // Turning runs even when `added` is false, covering whatever quads were appended.
  turnForView(first, pivotX, pivotY, view, standUp, false, label.elevation);
  return added;
}

// Draws label.name with no spacing and turns it with tiltAlways, so standing text is always tilted
// and never lifted.
bool TextureFont::addRotatedText(const MapLabel& label, float x, float y, float pivotX,
                                 float pivotY, const GLColor& textColour, const GLColor& haloColour,
                                 const VXViewState& view, bool standUp) {
  if (atlasReset) {
    return false;
  }
  const std::size_t first = mapBatch.vertexCount();
  const bool added = addSpacedText(label.name, x, y, textColour, haloColour, 0.0f);
  turnForView(first, pivotX, pivotY, view, standUp, true, 0.0f);
  return added;
}

// `anchor` is where the next glyph starts, and `carried` is its distance from the start of segment
// k, kerning included. Take points (0,0), (10,0), (10,10) and advances of 6. The first glyph is
// drawn at (0,0) along +x, leaving carried at 6. The second needs 12, past the first segment's 10,
// so it moves on with 2 left and targets (10,2). It is drawn at (6,0) along the chord (4,2), and
// the anchor jumps to (10,2). The third is drawn there pointing up.
bool TextureFont::addTextAlongPath(std::string_view text, std::span<const vec2<float>> path,
                                   const GLColor& textColour, const GLColor& haloColour,
                                   float baselineOffset) {
  if (atlasReset) {
    return false;
  }
  // Repeated points have no direction and non-finite ones no place: both are passed over, so
  // no segment divides by a zero length.
  pathPoints_.clear();
  for (const vec2<float>& point : path) {
    if (isFinite(point) && (pathPoints_.empty() || pathPoints_.back().x != point.x ||
                            pathPoints_.back().y != point.y)) {
      pathPoints_.push_back(point);
    }
  }
  const std::size_t count = pathPoints_.size();
  // Fewer than two distinct points give no direction; nothing is drawn and the call still
  // succeeds.
  if (count < 2) {
    return true;
  }
  std::string storage;
  text = laidOutText(text, storage);
  // Length of segment k, from point k−1 to point k.
  auto segmentLength = [this](std::size_t k) {
    const float dx = pathPoints_[k].x - pathPoints_[k - 1].x;
    const float dy = pathPoints_[k].y - pathPoints_[k - 1].y;
    return std::sqrt(dx * dx + dy * dy);
  };
  const uint32_t textBytes = GLColor::toPacked(textColour);
  const uint32_t haloBytes = GLColor::toPacked(haloColour);
  vec2<float> anchor = pathPoints_.front();
  float carried = 0.0f;
  std::size_t k = 1;
  float length = segmentLength(k);
  GlyphWalk walk(*this, text);
  while (walk.next()) {
    const TexGlyph* glyph = &walk.glyph();
    const int32_t pair = walk.kerningToNext();
    float distance = glyph->advance + carried;
    bool movedOn = false;
    // Glyphs beyond the path's end keep going along the last segment, since k stops at count − 1.
    while (k < count - 1 && distance > length) {
      distance -= length;
      ++k;
      length = segmentLength(k);
      movedOn = true;
    }
    const float segmentX = pathPoints_[k].x - pathPoints_[k - 1].x;
    const float segmentY = pathPoints_[k].y - pathPoints_[k - 1].y;
    float directionX = segmentX;
    float directionY = segmentY;
    float directionLength = length;
    vec2<float> target = anchor;
    if (movedOn) {
      target = {pathPoints_[k - 1].x + segmentX * distance / length,
                pathPoints_[k - 1].y + segmentY * distance / length};
      const float towardX = target.x - anchor.x;
      const float towardY = target.y - anchor.y;
      const float towardLength = std::sqrt(towardX * towardX + towardY * towardY);
      // The chord replaces the segment direction only when neither of its components is zero.
      if (towardX != 0.0f && towardY != 0.0f && std::isfinite(towardLength) &&
          towardLength > 0.0f) {
        directionX = towardX;
        directionY = towardY;
        directionLength = towardLength;
      }
    }
    // The negated test also catches NaN; such a glyph is skipped without moving the anchor.
    if (!(directionLength > 0.0f) || !std::isfinite(directionLength)) {
      continue;
    }
    const float cosine = directionX / directionLength;
    const float sine = directionY / directionLength;
    appendRotatedGlyphQuad(mapBatch, *glyph, anchor, cosine, sine, baselineOffset, textBytes,
                           haloBytes);
    // The anchor moves by the advance alone, while `carried` also counts the kerning.
    anchor.x += glyph->advance * cosine;
    anchor.y += glyph->advance * sine;
    carried += glyph->advance + static_cast<float>(pair);
    // After a corner, the next glyph starts exactly where this glyph's end was placed on the new
    // segment.
    if (movedOn) {
      anchor = target;
      carried = distance;
    }
  }
  return !walk.atlasReset();
}
