// The application's places in a terrain frame: each stands on the terrain as a billboard
// facing the camera, the farthest drawn first.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/overlays/places/OwnImageAnchor.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/terrain/TerrainBillboard.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// One place ready to draw: its terrain quad, GL texture name, whether the alpha program draws it,
// texture rectangle and tint; the defaults span the whole texture in opaque white, which the
// style-icon path keeps.
struct PlacedBillboard {
  TerrainBillboard quad;
  uint32_t texture = 0;
  bool alphaOnly = false;
  LabelGeometry::TextureRect texRect{0.0f, 1.0f, 0.0f, 1.0f};
  GLColor colour{1.0f, 1.0f, 1.0f, 1.0f};
};

// View area 0 grown to twice its size about its centre.
MercatorBox placeWindow(const MercatorBox& area) {
  const double centreX = (static_cast<double>(area.minX) + area.maxX) / 2.0;
  const double centreY = (static_cast<double>(area.minY) + area.maxY) / 2.0;
  // The full width and height serve as half extents, which doubles the box: minX 100 and maxX 200
  // give centre 150 and a window from 50 to 250. Sums are taken in double, so int32 bounds cannot
  // overflow.
  const double halfWidth = static_cast<double>(area.maxX) - area.minX;
  const double halfHeight = static_cast<double>(area.maxY) - area.minY;
  return {saturatingTruncate(centreX - halfWidth), saturatingTruncate(centreY - halfHeight),
          saturatingTruncate(centreX + halfWidth), saturatingTruncate(centreY + halfHeight)};
}

// Draws a four-corner triangle fan from attribute 0 (three floats per corner) and attribute 2
// (texture coordinates), with the colour array off so the tint colours every vertex. Alpha-only
// textures switch to FixedPipelineAlpha and back to FixedPipeline, the program the caller set
// before its loop.
void drawBillboard(const PlacedBillboard& billboard) {
  ShaderLibrary& library = ShaderLibrary::instance();
  if (billboard.alphaOnly) {
    library.useProgram(FixedPipelineAlpha);
  }
  const LabelGeometry::TextureRect& r = billboard.texRect;
  // One (u, v) pair per corner: entries 0 and 1 give u and entries 2 and 3 give v, so the default
  // {0, 1, 0, 1} maps the corners to (0,0), (1,0), (1,1), (0,1).
  const float coordinates[8] = {r[0], r[2], r[1], r[2], r[1], r[3], r[0], r[3]};
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 1);
  library.setClientState(kClientColorArray, 0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, billboard.quad.corners.data());
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
  library.setColor(billboard.colour.r, billboard.colour.g, billboard.colour.b, billboard.colour.a);
  glBindTexture(GL_TEXTURE_2D, billboard.texture);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  if (billboard.alphaOnly) {
    library.useProgram(FixedPipeline);
  }
}

}  // namespace

void MapLabelPasses::drawTerrainPlaces(const ClusterGrid& grid, const VXViewState& view) {
  CustomPoiLayer* places = context_.customPlaces;
  // The !(x > 0) form rejects NaN as well as zero and negatives; with infinities refused too, the
  // pixel scale below stays finite and positive.
  if (places == nullptr || !(view.scale > 0.0f) || !std::isfinite(view.scale) ||
      !(view.density > 0.0f) || !std::isfinite(view.density)) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  // The terrain's own placement: map units and metres alike scaled to pixels, lowered by the
  // view's clearance above the ground.
  matrices.matrixMode(kMatrixModelView);
  // Pushed only while the frame captures the matrices, and popped before the early return, so the
  // stack stays balanced.
  matrices.push();
  view.loadModelView(true);
  const float pixels = view.density * view.scale;
  matrices.scale(pixels, pixels, pixels);
  matrices.translate(0.0f, 0.0f, -view.elevationOffset);
  TerrainBillboardFrame frame;
  const bool placeable = TerrainBillboardFrame::make(view, matrices.top(kMatrixModelView),
                                                     matrices.top(kMatrixProjection), frame);
  matrices.pop();
  if (!placeable) {
    return;
  }
  StyleCollection* style =
      context_.currentStyle != nullptr ? context_.currentStyle->load() : nullptr;
  const std::shared_ptr<const StyleContent> content =
      style != nullptr ? style->snapshot() : nullptr;
  // A place shows once the truncated zoom passes its minZoom: with minZoom 12, view zoom 12.7
  // skips it and 13.0 shows it.
  const int32_t zoom = saturatingTruncate(view.zoom);
  const MercatorBox window = placeWindow(view.visibleAreas[0]);
  std::vector<PlacedBillboard> billboards;
  {
    // The lock covers reading places and their textures while billboards are built; it is released
    // before any GL drawing.
    std::lock_guard lock(places->placeLock());
    for (const auto& [id, place] : places->places()) {
      // Each place once, in the call of its own layer.
      if (place.clusterLayer != grid.layerId() || place.minZoom >= zoom ||
          !std::isfinite(place.x) || !std::isfinite(place.y)) {
        continue;
      }
      // The integer position only tests the window; the quad is placed at the unrounded
      // coordinates.
      const int32_t x = saturatingTruncate(place.x);
      const int32_t y = saturatingTruncate(place.y);
      if (x < window.minX || x > window.maxX || y < window.minY || y > window.maxY) {
        continue;
      }
      PlacedBillboard billboard;
      vec2<float> size;
      vec2<float> anchor;
      // ownTexture 1 uses the place's own image, sized as texture pixels times density and tinted
      // with the place's colour; any other value looks up a style icon and skips the place when
      // there is no style or no such icon.
      if (place.ownTexture == 1) {
        size = {static_cast<float>(place.textureWidth) * view.density,
                static_cast<float>(place.textureHeight) * view.density};
        const vec2<double> drawn = drawnOwnImageAnchor(
            place.anchorX, place.anchorY, size.x, size.y,
            places->iconStore().textureNamed(static_cast<uint32_t>(place.id), place.texture));
        anchor = {static_cast<float>(drawn.x), static_cast<float>(drawn.y)};
        billboard.texture = place.texture;
        billboard.colour = {place.color.red, place.color.green, place.color.blue,
                            place.color.alpha};
      } else {
        IconStyle icon;
        if (content == nullptr ||
            !findIcon(*style, content->customTextures,
                      place.useAlternateIcon ? place.alternateIconCode : place.iconCode, icon)) {
          continue;
        }
        // Square side at the display density; the anchor is rescaled to it, e.g. anchorX 16 on a
        // 32-pixel record with side 48 gives 24, and a zero record size gives 0.
        const auto side = static_cast<float>(icon.widthFor(style->displayDensity()));
        size = {side, side};
        // The anchor names a pixel of the icon at its record's size.
        anchor = {place.iconWidth > 0 ? static_cast<float>(place.anchorX) * side /
                                            static_cast<float>(place.iconWidth)
                                      : 0.0f,
                  place.iconHeight > 0 ? static_cast<float>(place.anchorY) * side /
                                             static_cast<float>(place.iconHeight)
                                       : 0.0f};
        billboard.texture = icon.texture.name;
        billboard.alphaOnly = icon.texture.format == TextureRecord::kFormatAlpha;
        billboard.texRect = icon.textureCoordinates;
      }
      // A zero texture, or a size that is zero, negative or NaN, leaves nothing to draw.
      if (billboard.texture == 0 || !(size.x > 0.0f) || !(size.y > 0.0f)) {
        continue;
      }
      if (makeTerrainBillboard(frame, view, context_.terrainHeights, place.x, place.y, size, anchor,
                               billboard.quad)) {
        billboards.push_back(billboard);
      }
    }
  }
  if (billboards.empty()) {
    return;
  }
  // Greatest depth first, so nearer icons are drawn over farther ones; the stable sort keeps
  // collection order among equal depths.
  std::stable_sort(billboards.begin(), billboards.end(),
                   [](const PlacedBillboard& a, const PlacedBillboard& b) {
                     return a.quad.depth > b.quad.depth;
                   });
  // Eye coordinates: the projection stays, the model-view is the identity. The icons stand
  // over the ground drawn before them and keep clear of its depth.
  matrices.push();
  matrices.loadIdentity();
  library.useProgram(FixedPipeline);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnable(GL_BLEND);
  // Colour blends by source alpha; destination alpha adds both alphas.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
  glDisable(GL_DEPTH_TEST);
  for (const PlacedBillboard& billboard : billboards) {
    drawBillboard(billboard);
  }
  if (depthTest == GL_TRUE) {
    glEnable(GL_DEPTH_TEST);
  }
  // White tint and no texture-coordinate array for later passes; the pop restores the model-view
  // the pass began with.
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  library.setClientState(kClientTexCoordArray, 0);
  matrices.pop();
}
