// The heat map of the reachable-area overlay: the host's switch, the layer update that turns
// the places of the chosen categories into the density grid and its strip, and the draw.

#include <GLES2/gl2.h>

#include <utility>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/overlays/reach/DriveHullOverlay.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The heat map reads the current map version's places, downloaded for the renderer.
constexpr std::size_t kCurrentSlot = 0;
constexpr uint8_t kRendererComponent = 1;
// The falloff reaches one coarse cell around each place.
constexpr float kDensityScale = 1.0f;

// The bounds are strict: at exactly either limit the heat map is neither rebuilt nor drawn.
bool inHeatMapZooms(float zoom) {
  return zoom > DriveHullOverlay::kMinHeatMapZoom && zoom < DriveHullOverlay::kMaxHeatMapZoom;
}

}  // namespace

void DriveHullOverlay::setHeatMapSources(HeatMapSources sources) {
  sources_ = std::move(sources);
}

// This only stores the request under the lock; the rebuild applies it on a later update. Raising
// the redraw flag makes that update come, and heatMapUnsettled_ reports the pending work at once.
// Of several calls made before an update, only the last is applied.
void DriveHullOverlay::setHeatMap(bool on, int mode, const std::vector<int>& filter, bool legend) {
  {
    std::lock_guard guard(heatMapMutex_);
    requested_ = HeatMapSwitch{on, mode, filter, legend};
    switchWaiting_ = true;
    heatMapUnsettled_.store(true);
  }
  VXRedrawFlags::instance().raise();
}

// These getters read the requested switch, not the applied one, so they reflect a setHeatMap call
// before any frame applies it.
bool DriveHullOverlay::heatMapOn() {
  std::lock_guard guard(heatMapMutex_);
  return requested_.on;
}

int DriveHullOverlay::heatMapMode() {
  std::lock_guard guard(heatMapMutex_);
  return requested_.mode;
}

std::vector<int> DriveHullOverlay::heatMapFilter() {
  std::lock_guard guard(heatMapMutex_);
  return requested_.filter;
}

void DriveHullOverlay::applyHeatMapSwitch(const VXViewState& view) {
  HeatMapSwitch next;
  {
    std::lock_guard guard(heatMapMutex_);
    // The request is copied and its flag cleared under the lock; everything after that works on
    // the applied copy without it.
    if (!switchWaiting_) {
      return;
    }
    next = requested_;
    switchWaiting_ = false;
  }
  applied_ = std::move(next);
  // All derived state is reset, so the next rebuild starts from an empty grid and a zero legend.
  heatPoints_.clear();
  heatDensity_ = SpatialGrid{};
  heatGrid_ = HeatMapGrid{};
  incomplete_ = false;
  legendValue_.store(0.0f, std::memory_order_relaxed);
  if (applied_.on) {
    // A strip of the previous switch must not show until this one's is built.
    buildHeatMapGrid(heatGrid_, heatMapTile_);
    if (applied_.legend && legendFont() == nullptr) {
      buildLegendFont(1, view.viewportWidth, view.viewportHeight);
    }
  } else if (applied_.legend) {
    replaceLegendFont(nullptr);
  }
  heatMapShown_.store(applied_.on, std::memory_order_relaxed);
  heatMapBox_.minX = 0;
}

void DriveHullOverlay::updateHeatMap(const VXViewState& view) {
  rebuildHeatMap(view);
  // The flag is computed under the lock after the rebuild, so a switch that arrives during the
  // rebuild keeps it true.
  std::lock_guard guard(heatMapMutex_);
  heatMapUnsettled_.store(switchWaiting_ || incomplete_);
}

void DriveHullOverlay::rebuildHeatMap(const VXViewState& view) {
  applyHeatMapSwitch(view);
  if (!applied_.on || !inHeatMapZooms(view.zoom)) {
    return;
  }
  // heatMapBoxChanged also moves heatMapBox_ to the view plus a margin; small pans inside the
  // stale band reuse the current grid unless tiles were missing.
  if (!heatMapBoxChanged(heatMapBox_, view.visibleAreas[0], view.centerX, view.centerY) &&
      !incomplete_) {
    return;
  }
  heatPoints_.clear();
  bool complete = true;
  // Without map access, the points stay empty and the result counts as complete, so an empty
  // density grid is built.
  if (sources_.mapAccess != nullptr) {
    complete = collectHeatPoints(*sources_.mapAccess, kCurrentSlot, heatMapBox_, applied_.filter,
                                 kRendererComponent, heatPoints_);
  }
  // Missing tiles keep frames, and with them these updates, coming until they arrive.
  incomplete_ = !complete;
  heatDensity_.minX = heatMapBox_.minX;
  heatDensity_.minY = heatMapBox_.minY;
  heatDensity_.maxX = heatMapBox_.maxX;
  heatDensity_.maxY = heatMapBox_.maxY;
  heatDensity_.build(heatPoints_, kDensityScale);
  heatDensity_.toHeatMapGrid(heatGrid_);
  buildHeatMapGrid(heatGrid_, heatMapTile_);
  // A zero maximum makes drawHeatMapLegend draw nothing.
  legendValue_.store(heatPoints_.empty() ? 0.0f : heatDensity_.maxValue, std::memory_order_relaxed);
  // The legend sizes its unit-surface square from this cell size.
  cellSize_.store(heatDensity_.cellSize, std::memory_order_relaxed);
  VXRedrawFlags::instance().raise();
}

bool DriveHullOverlay::heatMapDrawn(const VXViewState& view) const {
  return heatMapShown_.load(std::memory_order_relaxed) && inHeatMapZooms(view.zoom);
}

void DriveHullOverlay::draw(const VXViewState& view, bool view3D) {
  if (!heatMapDrawn(view)) {
    return;
  }
  drawHeatMap(view, view3D);
  drawHeatMapLegend(view, legendValue_.load(std::memory_order_relaxed));
}

void DriveHullOverlay::drawHeatMap(const VXViewState& view, bool view3D) {
  {
    // The strip is converted only when the builder marked it dirty; otherwise the vertices from an
    // earlier frame are drawn again.
    std::lock_guard guard(heatMapTile_.lock);
    if (heatMapTile_.dirty) {
      // Mercator ints about the strip's first vertex keep single-precision floats exact.
      const std::vector<HeatMapVertex>& strip = heatMapTile_.vertices;
      drawOriginX_ = strip.empty() ? 0 : strip.front().x;
      drawOriginY_ = strip.empty() ? 0 : strip.front().y;
      drawVertices_.resize(strip.size());
      for (std::size_t i = 0; i < strip.size(); ++i) {
        const HeatMapVertex& vertex = strip[i];
        // The difference is taken in 64 bits before narrowing; for example a vertex x of 1000005
        // with origin 1000000 becomes 5.0f.
        drawVertices_[i] = {static_cast<float>(static_cast<int64_t>(vertex.x) - drawOriginX_),
                            static_cast<float>(static_cast<int64_t>(vertex.y) - drawOriginY_),
                            {vertex.red, vertex.green, vertex.blue, vertex.alpha}};
      }
      heatMapTile_.dirty = false;
    }
  }
  if (drawVertices_.empty()) {
    return;
  }
  static_assert(sizeof(DrawVertex) == 12, "the strip's vertices are packed");
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  view.loadModelView(view3D);
  matrices.scaleUniform(view.density * view.scale);
  // Scale is applied after the translate, so the origin's offset from the view centre is given in
  // Mercator units and ends up in pixels.
  matrices.translate(static_cast<float>(drawOriginX_ - view.centerX),
                     static_cast<float>(drawOriginY_ - view.centerY), 0.0f);
  library.useProgram(FixedPipeline);
  glEnable(GL_BLEND);
  // Colour blends by source alpha, while destination alpha accumulates additively.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  // With no buffer bound, the attribute pointers below are client-memory addresses into
  // drawVertices_.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 0);
  library.setClientState(kClientColorArray, 1);
  // Attribute 0 takes two floats of position, and attribute 3 takes four normalised bytes of
  // colour, both with the packed 12-byte stride.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), &drawVertices_.front().x);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DrawVertex),
                        drawVertices_.front().colour);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(drawVertices_.size()));
  // The colour array and blending are switched off again so later passes do not read this strip's
  // pointers.
  library.setClientState(kClientColorArray, 0);
  matrices.pop();
  glDisable(GL_BLEND);
}
