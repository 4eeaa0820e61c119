/*
 * Builds the styles of crossing pictures and turns them into PNG files or an on-screen overlay.
 * setColors fills a table keyed by country code and then street type. pictureStyle layers colours
 * from the map style, that table and the caller. renderCrossingToPng runs that style through
 * VisualAdviceGeometry, then hands the raster to the PNG writer. draw uses its own default style,
 * so the table does not reach the overlay. Each colour path, and the drawing path, takes its own
 * mutex.
 */
#include "shared/vxcc/render/passes/VisualAdviceRenderer.h"

#include <GLES2/gl2.h>

#include <utility>

#include "shared/vxcc/advice/pictures/VisualAdviceGeometry.h"
#include "shared/vxcc/advice/pictures/VisualAdviceStyle.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/PNGFileWriter.h"
#include "shared/vxcc/style/gl/ScreenshotPixels.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Copies all four colours, so an entry replaces the style's allowed, forbidden, route and
// background colours together.
void applyColors(VisualAdviceStyle& style, const VisualAdviceColors& colors) {
  style.allowedColor = colors.allowed;
  style.forbiddenColor = colors.forbidden;
  style.routeColor = colors.route;
  style.backgroundColor = colors.background;
}

}  // namespace

VisualAdviceRenderer::VisualAdviceRenderer(MapRenderer* owner, StyleCollectionSlot* style,
                                           const VXViewState* view, std::string path)
    : renderer_(owner), style_(style), view_(view), path_(std::move(path)) {}

bool VisualAdviceRenderer::setColors(const std::vector<VXAdvisorColor>& colors) {
  std::lock_guard guard(colorMutex_);
  // The old table is dropped first, so countries missing from `colors` lose their entries.
  colorTable_.clear();
  for (const VXAdvisorColor& entry : colors) {
    if (entry.countryCode.empty()) {
      continue;
    }
    // operator[] creates the country and street-type slots as needed, and a later duplicate
    // overwrites the earlier one.
    colorTable_[entry.countryCode][entry.streetType] =
        VisualAdviceColors{entry.allowedStreetColor, entry.forbiddenStreetColor,
                           entry.routeStreetColor, entry.backgroundColor};
  }
  return true;
}

VisualAdviceStyle VisualAdviceRenderer::pictureStyle(const VisualAdviceStyle* given,
                                                     const VisualAdviceColors* colors,
                                                     const std::string* countryCode,
                                                     int32_t streetType) {
  VisualAdviceStyle style;
  // Defaults come first so fields that the map style and colours leave alone still hold values; a
  // given style overwrites all of them.
  style.setDefaults(scale_);
  if (given != nullptr) {
    style = *given;
  } else {
    // Without a style slot, or when it loads nothing, the defaults keep their colours.
    if (const StyleCollection* collection = style_ != nullptr ? style_->load() : nullptr) {
      style.setColors(collection->snapshot()->navigation);
    }
    // A missing view scales by 1, so the picture keeps the default size.
    style.applyScale(view_ != nullptr ? view_->density : 1.0f);
    // The table is consulted only when the caller gave no colours, since those would replace it
    // anyway.
    if (colors == nullptr && countryCode != nullptr) {
      // Guards the lookup against a concurrent setColors, which clears and refills the table.
      std::lock_guard guard(colorMutex_);
      const auto country = colorTable_.find(*countryCode);
      if (country != colorTable_.end()) {
        const auto type = country->second.find(streetType);
        if (type != country->second.end()) {
          applyColors(style, type->second);
        }
      }
    }
  }
  // Caller colours are applied in both branches, so they also override the colours of a given
  // style.
  if (colors != nullptr) {
    applyColors(style, *colors);
  }
  return style;
}

bool VisualAdviceRenderer::renderCrossingToPng(const VXCrossingDescriptor& crossing,
                                               const std::string& path,
                                               const VisualAdviceStyle* style,
                                               const VisualAdviceColors* colors, int rasterOption,
                                               const std::string* countryCode, int32_t streetType) {
  const VisualAdviceStyle picture = pictureStyle(style, colors, countryCode, streetType);
  VisualAdviceGeometry geometry(crossing, picture);
  // An empty raster is how the geometry reports failure, which becomes false without touching the
  // file system.
  std::vector<uint8_t> raster = geometry.rasterize(picture, rasterOption);
  if (raster.empty()) {
    return false;
  }
  // The raster's bounds were checked: both sides fit an int.
  const auto width = static_cast<int>(2 * picture.width);
  const auto height = static_cast<int>(2 * picture.height);
  // The raster's first row is the picture's bottom, as GL reads pixels back.
  const std::vector<uint8_t> rows = prepareScreenshotPixels(raster.data(), width, height, false);
  raster = {};
  // The target's folders must exist before the writer opens the file.
  makeDirRecursive(directoryOf(path));
  return writePNGFile(path, width, height, rows.data());
}

void VisualAdviceRenderer::draw(const VXViewState& view) {
  // Checked before locking, so a disabled frame costs no lock.
  if (!enabled_) {
    return;
  }
  std::lock_guard guard(drawMutex_);
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  const auto width = static_cast<float>(view.viewportWidth);
  const auto height = static_cast<float>(view.viewportHeight);
  // Projection: origin at the viewport's centre, y down, one unit per pixel; the old matrix is
  // pushed to be restored below.
  matrices.matrixMode(kMatrixProjection);
  matrices.push();
  matrices.loadIdentity();
  matrices.ortho(-width / 2.0f, width / 2.0f, height / 2.0f, -height / 2.0f, -1.0f, 1.0f);
  // Only positions are fed, with blending off, for the picture's own draw.
  library.setClientState(kClientTexCoordArray, 0);
  glDisable(GL_BLEND);
  library.setClientState(kClientPositionArray, 1);
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  matrices.loadIdentity();
  // The half scale and y flip, with the translate in pre-scale units, put the picture's origin at
  // (-0.35·width, +0.35·height) on screen; for an 800 by 600 viewport that is (-280, 210), down
  // and to the left of centre.
  matrices.scale2(0.5f, -0.5f);
  matrices.translate(-0.7f * width, -0.7f * height, 0.0f);
  VisualAdviceStyle style;
  style.setDefaults(scale_);
  // The picture is halved as well, to match the half-scale modelview.
  style.width /= 2;
  style.height /= 2;
  VisualAdviceGeometry(crossing_, style).draw();
  // Pops in reverse order of the pushes and leaves modelview mode current, as it was found.
  matrices.pop();
  matrices.matrixMode(kMatrixProjection);
  matrices.pop();
  matrices.matrixMode(kMatrixModelView);
}
