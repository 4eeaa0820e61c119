/*
 * Lays out the road names of one tile for a frame. Each candidate's copies from the last layout
 * are taken out and its text box is measured again when stale. In the 3D view with a pop-up
 * object, one label is then projected at the middle of the road. Otherwise copies are placed along
 * the path against the frame's label tree, and their glyphs go into the font's batch. Each text's
 * measured box and the font's cap height are cached in those objects and reused across frames.
 */
#include "shared/vxcc/items/labels/CurvedLabels.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <utility>

#include "shared/vxcc/base/geometry/BBox2.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/labels/CurvedText.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/RoadLabels.h"
#include "shared/vxcc/items/labels/TerrainHeightSource.h"
#include "shared/vxcc/items/labels/TextLabel.h"
#include "shared/vxcc/style/VXStyle.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Inside when the point lies on one side of all four edges, corners taken in order around.
bool insideScreenQuad(const vec2<float> quad[4], float x, float y) {
  // Counts the edges the point lies left or right of by the sign of the cross product. A point
  // exactly on an edge counts for neither, so it is inside, and either winding of a convex quad
  // works. Example: square (0,0),(1,0),(1,1),(0,1) with point (0.5,0.5) gives four positive
  // crosses, so it is inside.
  int positive = 0;
  int negative = 0;
  for (int i = 0; i < 4; ++i) {
    const vec2<float>& from = quad[i];
    const vec2<float>& to = quad[(i + 1) % 4];
    const float cross = (to.x - from.x) * (y - from.y) - (to.y - from.y) * (x - from.x);
    positive += cross > 0.0f ? 1 : 0;
    negative += cross < 0.0f ? 1 : 0;
  }
  return positive == 0 || negative == 0;
}

// The name's box, measured again when the font or the screen density changed.
void measureIfStale(CurvedText& text, TextureFont& font, int32_t fontId, float density) {
  // The box is reused only while it is valid and was measured with this font id and density;
  // otherwise it is measured again and both keys are stored.
  if (text.textBox.valid() && text.measuredFontId == fontId && text.measuredDensity == density) {
    return;
  }
  text.textBox = font.measureText(text.name, 0.0f);
  text.measuredFontId = static_cast<uint16_t>(fontId);
  text.measuredDensity = density;
}

// The camera's first visible area in map units relative to the view centre.
IntBox viewBoxAroundCentre(const VXViewState& camera) {
  const MercatorBox& area = camera.visibleAreas[0];
  // An inverted area yields a default-constructed box; otherwise each edge is taken relative to
  // the view centre and saturated into int32.
  if (area.minX > area.maxX || area.minY > area.maxY) {
    return IntBox{};
  }
  return IntBox{saturatingTruncate(area.minX - camera.centerX),
                saturatingTruncate(area.minY - camera.centerY),
                saturatingTruncate(area.maxX - camera.centerX),
                saturatingTruncate(area.maxY - camera.centerY)};
}

// Pop-up mode for one name: a label at the middle of its road, projected by the pop-up
// object's placer and kept as a candidate when it reaches into the view. False when the
// name gives no label (no anchor, outside the quad, no pop-up font): it is not counted.
bool addPopupLabel(const CurvedText& text, const VXViewState& camera,
                   const vec2<float> screenQuad[4], const TextureRecord& background,
                   int16_t popupSize, uint32_t markerTexture, const VXStyle& style,
                   const LabelFontMap& fonts, int32_t tileOriginX, int32_t tileOriginY,
                   RoadLabels& popups, const TerrainHeightSource* terrain) {
  const float pixelScale = camera.scale * camera.density;
  const int last = static_cast<int>(text.pathPoints.size()) - 1;
  vec2<double> anchor;
  if (!text.midpointAnchor(0, last, tileOriginX, tileOriginY, pixelScale, anchor) ||
      !insideScreenQuad(screenQuad, static_cast<float>(anchor.x), static_cast<float>(-anchor.y))) {
    return false;
  }
  const VXPopupStyle& popupStyle = style.text.popup;
  TextureFont* font = findLabelFont(fonts, popupStyle.font.id);
  if (font == nullptr) {
    return false;
  }
  TextLabel label(background, popupSize, markerTexture, popupStyle.font.id, text.name, font,
                  popupStyle.color.value, popupStyle.outlineColor.value, TextLabel::kPopupStreet,
                  style.code, 0);
  // Elevation stays 0 without terrain. Example: height 120 at the anchor, elevation offset 20 and
  // pixel scale 0.5 give (120 − 20) × 0.5 = 50.
  float elevation = 0.0f;
  if (terrain != nullptr) {
    const float metres =
        terrain->heightAt(saturatingTruncate(anchor.x), saturatingTruncate(-anchor.y));
    elevation = (metres - camera.elevationOffset) * pixelScale;
  }
  popups.placer().projectLabel(camera, anchor.x, anchor.y, label, elevation, true);
  // A label that does not reach into the view is dropped, but the call still answers true, so it
  // counts toward the per-call cap.
  if (popups.placer().fitsInView(label, camera)) {
    popups.candidates().add(label);
  }
  return true;
}

}  // namespace

float CurvedLabels::zoomScale(float zoom) {
  // Example: zoom 15.3 lies in the lower half, so the exponent is 15.5 − 17 = −1.5 and the scale
  // 2^−1.5 × 1.1 ≈ 0.389. Zoom 15.7 lies in the upper half, so the exponent is −1 and the scale
  // 0.55.
  const float level = std::trunc(zoom);
  const float fraction = zoom - level;
  const float exponent = (fraction >= 0.5f ? level + 1.0f : level + 0.5f) - 17.0f;
  return std::exp2(exponent) * kLabelScaleFactor;
}

int32_t CurvedLabels::capHeight(TextureFont& font) {
  // A non-zero cap height is the cached value. 0 counts as unmeasured, so a font whose 'M' fails
  // to load is tried again on each call.
  if (font.capHeight != 0 || font.faces.empty() || font.faces.front() == nullptr) {
    return font.capHeight;
  }
  FT_Face face = font.faces.front();
  if (FT_Load_Char(face, 'M', FT_LOAD_DEFAULT) == 0) {
    // FreeType glyph metrics are in 26.6 fixed point, so dividing by 64 gives pixels.
    font.capHeight = saturatingTruncate(static_cast<double>(face->glyph->metrics.height) / 64.0);
  }
  return font.capHeight;
}

int CurvedLabels::layoutTile(const VXViewState& camera, const vec2<float> screenQuad[4],
                             const TextureRecord& background, int16_t popupSize,
                             uint32_t markerTexture, const CandidateList& candidates,
                             const VXStyle& style, LabelRTree* tree, const LabelFontMap& fonts,
                             int32_t tileOriginX, int32_t tileOriginY, bool view3D,
                             RoadLabels* popups, const TerrainHeightSource* terrain) {
  const VXTitleStyle& title = style.text.title;
  const int32_t fontId = view3D ? title.font3D.id : title.font.id;
  TextureFont* font = findLabelFont(fonts, fontId);
  // The negated comparison also rejects a NaN zoom.
  if (!(camera.zoom <= kMaxZoom)) {
    return 0;
  }
  const bool popupMode = popups != nullptr && view3D;
  const float pixelScale = camera.scale * camera.density;
  const float glyphScale = zoomScale(camera.zoom);
  // Example: style spacing 100 at glyph scale 0.55 gives about 181.8, and five times that, about
  // 909, in the 3D view.
  const float spacing =
      static_cast<float>(title.spacing) / glyphScale * (view3D ? kSpacingFactor3D : 1.0f);
  const IntBox viewBox = viewBoxAroundCentre(camera);
  const auto originX = static_cast<float>(tileOriginX - camera.centerX);
  const auto originY = static_cast<float>(tileOriginY - camera.centerY);
  const int32_t viewAngle = saturatingTruncate(camera.angle);

  int drawn = 0;
  int popupLabels = 0;
  for (const std::shared_ptr<CurvedText>& handle : candidates) {
    if (handle == nullptr) {
      continue;
    }
    CurvedText& text = *handle;
    // The copies of the last layout: the placement keeps those that were shown in place.
    std::vector<PathPlacement> previous = std::move(text.placements);
    text.placements.clear();
    if (font == nullptr) {
      // Without its font the name is neither measured nor drawn.
      continue;
    }
    measureIfStale(text, *font, fontId, camera.density);
    if (popupMode) {
      if (addPopupLabel(text, camera, screenQuad, background, popupSize, markerTexture, style,
                        fonts, tileOriginX, tileOriginY, *popups, terrain) &&
          ++popupLabels >= kMaxPopupLabels) {
        break;
      }
      continue;
    }
    const int last = static_cast<int>(text.pathPoints.size()) - 1;
    text.placeAlongPath(0, last, spacing, viewBox, tree, originX, originY, pixelScale, viewAngle,
                        glyphScale * camera.density, previous);
    if (text.placements.empty()) {
      continue;
    }
    const float baseline = static_cast<float>(text.textBox.height()) * 0.5f -
                           static_cast<float>(capHeight(*font)) - 1.0f;
    for (PathPlacement& copy : text.placements) {
      // placeAlongPath already scaled copies by this pixel scale, so this rescale runs only where
      // a copy's stored scale differs.
      if (copy.scale != pixelScale) {
        PathPlacement::rescale(copy, pixelScale);
      }
      if (copy.screenPoints.empty()) {
        continue;
      }
      if (font->addTextAlongPath(text.name, copy.screenPoints, title.color.value,
                                 title.outlineColor.value, baseline)) {
        ++drawn;
      }
      // Records the view centre the copy was laid out for. This happens even when adding its
      // glyphs failed, but not for copies without screen points.
      copy.centerX = camera.centerX;
      copy.centerY = camera.centerY;
    }
  }
  return drawn;
}
