// The heat map's legend: its font, kept apart from the renderer's map fonts, and the gradient
// bar with the unit-surface square and the density labels, in screen pixels.

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/overlays/heatmap/HeatMapLegend.h"
#include "shared/vxcc/overlays/reach/DriveHullOverlay.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/TexturedQuad.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The legend's extent is this share of the larger viewport side.
constexpr float kLegendShare = 0.35f;
// The bar, from the screen centre: across (x) and along (y, up) in legend lengths.
constexpr float kBarAcross = -0.14f;
constexpr float kBarAlong = -1.25f;
constexpr float kBarWidthShare = 1.0f / 11.0f;
// The unit square's largest side, in legend lengths, and its gap under the bar in pixels.
constexpr float kUnitSquareShare = 1.0f / 11.0f;
constexpr float kUnitSquareGap = 4.0f;
constexpr float kLabelGap = 4.0f;
// Legend font pixels per pixel of the larger viewport side.
constexpr float kFontShare = 1.0f / 64.0f;

// The labels' shares of the maximum density, and their places along the bar in legend
// lengths (the last one ends there).
constexpr std::array<float, 4> kLabelShares{0.2f, 0.43f, 0.7f, 1.0f};
constexpr std::array<float, 4> kLabelPlaces{0.0f, 0.32f, 0.64f, 0.93f};

const GLColor kLabelColour{0.0f, 0.0f, 0.0f, 1.0f};
const GLColor kLabelHalo{1.0f, 1.0f, 1.0f, 1.0f};

// Corners of an axis-aligned rectangle in fan order, and texture coordinates that put the
// image's first row at the top.
std::array<float, 8> rectangle(float left, float bottom, float right, float top) {
  return {left, bottom, right, bottom, right, top, left, top};
}
constexpr std::array<float, 8> kImageCoordinates{0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};

}  // namespace

std::array<std::string, 4> heatMapLegendLabels(float maximumDensity) {
  std::array<std::string, 4> labels;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(maximumDensity * kLabelShares[i]));
    labels[i] = text;
  }
  return labels;
}

std::shared_ptr<TextureFont> DriveHullOverlay::legendFont() {
  std::lock_guard guard(heatMapMutex_);
  return legendFont_;
}

void DriveHullOverlay::replaceLegendFont(std::shared_ptr<TextureFont> font) {
  std::shared_ptr<TextureFont> previous;
  {
    std::lock_guard guard(heatMapMutex_);
    previous = std::exchange(legendFont_, std::move(font));
  }
  // The old font goes outside the lock: a draw may still hold it, and its textures are
  // released by whichever thread drops it last.
}

bool DriveHullOverlay::buildLegendFont(int force, int32_t viewportWidth, int32_t viewportHeight) {
  StyleCollection* style = sources_.style != nullptr ? sources_.style->load() : nullptr;
  if (style == nullptr) {
    replaceLegendFont(nullptr);
    return false;
  }
  const std::shared_ptr<const StyleContent> content = style->snapshot();
  const std::vector<uint32_t>& fontIds = content->city.heatMapFontIds;
  const uint32_t detailLevel = style->detailLevel();
  if (detailLevel >= fontIds.size() || fontIds[detailLevel] > 0xFFFF) {
    replaceLegendFont(nullptr);
    return false;
  }
  const auto fontId = static_cast<uint16_t>(fontIds[detailLevel]);
  const auto found = content->fonts.find(fontId);
  if (found == content->fonts.end() || !found->second.defined) {
    replaceLegendFont(nullptr);
    return false;
  }
  // Only the renderer's own font set-up asks without force, and it runs on the GL thread.
  if (force != 1 && legendFont() != nullptr && sources_.rendererHasFont &&
      sources_.rendererHasFont(fontId)) {
    return true;
  }
  std::vector<std::string> files;
  for (const std::string& name : found->second.fileNames) {
    std::string path;
    if (sources_.findFontFile && sources_.findFontFile(style->folderPath(), name, path)) {
      files.push_back(std::move(path));
    }
  }
  const float size =
      static_cast<float>(std::max({viewportWidth, viewportHeight, int32_t{0}})) * kFontShare;
  if (files.empty() || !(size > 0.0f)) {
    replaceLegendFont(nullptr);
    return false;
  }
  auto font =
      std::make_shared<TextureFont>(std::move(files), found->second.halo, 1.0f, fontId, size, 1);
  if (!font->hasAtlas()) {
    replaceLegendFont(nullptr);
    return false;
  }
  font->preloadLetters();
  replaceLegendFont(std::move(font));
  return true;
}

void DriveHullOverlay::createTextures() {
  if (const std::shared_ptr<TextureFont> font = legendFont()) {
    font->createTextures();
  }
}

void DriveHullOverlay::setLegendTextures(unsigned bar, unsigned unitSurface) {
  legendBar_ = bar;
  legendUnitSurface_ = unitSurface;
}

void DriveHullOverlay::drawHeatMapLegend(const VXViewState& view, float maximumDensity) {
  const auto width = static_cast<float>(view.viewportWidth);
  const auto height = static_cast<float>(view.viewportHeight);
  const float length = kLegendShare * std::max(width, height);
  if (!(length > 0.0f) || !(maximumDensity > 0.0f)) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.push();
  matrices.loadIdentity();
  // Pixels about the screen centre, y up.
  matrices.ortho(-width / 2.0f, width / 2.0f, -height / 2.0f, height / 2.0f, -1.0f, 1.0f);
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  matrices.loadIdentity();
  library.useProgram(FixedPipeline);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);

  const float barLeft = kBarAcross * length;
  const float barRight = barLeft + kBarWidthShare * length;
  const float barBottom = kBarAlong * length;
  if (legendBar_ != 0) {
    drawTexturedQuad(legendBar_, rectangle(barLeft, barBottom, barRight, barBottom + length),
                     kImageCoordinates);
  }
  const float largestSide = kUnitSquareShare * length;
  const float cellPixels =
      static_cast<float>(cellSize_.load(std::memory_order_relaxed)) * view.scale * view.density;
  const float side = cellPixels > 0.0f && cellPixels <= largestSide ? cellPixels : largestSide;
  if (legendUnitSurface_ != 0) {
    const float top = barBottom - kUnitSquareGap;
    drawTexturedQuad(legendUnitSurface_, rectangle(barLeft, top - side, barLeft + side, top),
                     kImageCoordinates);
  }
  drawLegendLabels(barRight + kLabelGap, barBottom, length, maximumDensity);

  matrices.matrixMode(kMatrixProjection);
  matrices.pop();
  matrices.matrixMode(kMatrixModelView);
  matrices.pop();
}

void DriveHullOverlay::drawLegendLabels(float left, float bottom, float length,
                                        float maximumDensity) {
  const std::shared_ptr<TextureFont> font = legendFont();
  if (font == nullptr || !font->hasAtlas()) {
    return;
  }
  // A full atlas was emptied by an earlier frame's text: this frame adds its labels again.
  font->atlasReset = false;
  font->clearBatch(TextureFont::kScreenBatch);
  // Turned by 90°, the text runs up the bar and its top faces it: a point (u, v) of the
  // text's frame lies at (−v, u) on the screen.
  const float baseline = -(left + font->fontSize);
  const std::array<std::string, 4> labels = heatMapLegendLabels(maximumDensity);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    float along = bottom + kLabelPlaces[i] * length;
    if (i + 1 == labels.size()) {
      along -= font->measureWidth(labels[i]) + 1.0f;
    }
    font->addText(labels[i], along, baseline, kLabelColour, kLabelHalo);
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.rotateZ(90.0f);
  library.useProgram(FixedPipelineAlpha);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 1);
  library.setClientState(kClientColorArray, 1);
  if (font->halo) {
    font->drawBatch(true, TextureFont::kScreenBatch);
  }
  font->drawBatch(false, TextureFont::kScreenBatch);
  font->clearBatch(TextureFont::kScreenBatch);
  library.setClientState(kClientColorArray, 0);
  library.setClientState(kClientTexCoordArray, 0);
  library.useProgram(FixedPipeline);
}
