// The elevation meshes terrain is drawn as: sampled grids over boxes and quadrilaterals,
// their vertex shading, their draw, and the projections of points standing on them.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Projection.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/render/terrain/ElevationGradient.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// Plain vertices are xyz + uv; shaded vertices are xyz + rgba + uv.
constexpr int kPlainFloats = 5;
constexpr int kShadedFloats = 9;
// Shaded rows and columns start this many samples early: a vertex's slope reads two back.
constexpr int kShadeLead = 3;
// 16-bit indices reach (N + 1)² vertices up to this N.
constexpr int kMaxCells = 255;

// A fixed height overrides all sampling. With no elevation manager, the ground is flat at 0.
float sampleHeight(ElevationManager* elevations, double x, double y,
                   const std::optional<float>& fixedHeight) {
  if (fixedHeight.has_value()) {
    return *fixedHeight;
  }
  if (elevations == nullptr) {
    return 0.0f;
  }
  return elevations->getElevation(x, y, ElevationManager::kQueryLevel,
                                  ElevationManager::kAllComponents, true);
}

// The sample point of a grid position: the truncated Mercator position.
double samplePosition(double origin, int index, double step) {
  // For example, origin 100, index 3 and step 2.5 give 107.5, which truncates to 107.
  return std::trunc(origin + static_cast<double>(index) * step);
}

// Writes one vertex at `out`: position, the colour of shaded meshes, texture coordinates.
// Answers the position past it.
float* writeVertex(float* out, float x, float y, float z, const float* colour, float u, float v) {
  *out++ = x;
  *out++ = y;
  *out++ = z;
  // A null colour selects the plain layout.
  if (colour != nullptr) {
    out = std::copy(colour, colour + 4, out);
  }
  *out++ = u;
  *out++ = v;
  return out;
}

// One textured item over the vertices appended since `firstFloat`; the mesh is committed by
// its first draw, on the GL thread.
void addMeshItem(RenderQueue& queue, GLenum primitive, bool shaded, GLuint texture,
                 std::size_t firstFloat, std::size_t firstIndex, int32_t count, bool indexed) {
  const int floats = shaded ? kShadedFloats : kPlainFloats;
  auto item = std::make_shared<PipelineItem>(primitive, 3);
  item->stride = floats * static_cast<int32_t>(sizeof(float));
  // Offsets are in bytes from the start of the queue's vertex array: colour follows xyz, and the
  // texture coordinates are the last two floats.
  item->positionOffset = static_cast<uint32_t>(firstFloat * sizeof(float));
  item->colourOffset = shaded ? item->positionOffset + 3 * sizeof(float) : 0;
  item->texCoordOffset = item->positionOffset + static_cast<uint32_t>((floats - 2) * sizeof(float));
  item->textured = texture != 0;
  item->texture = texture;
  item->textureFormat = GL_RGBA;
  item->colour = GLColor::predefined(0);
  item->drawColour = GLColor::predefined(0);
  item->indexed = indexed;
  item->indexOffset = static_cast<uint32_t>(firstIndex * sizeof(uint16_t));
  item->count = count;
  queue.addPipelineItem(std::move(item), true);
  // Marks the queue so that drawTile does not skip it and commits the new vertices.
  queue.dirty = 1;
}

int clampCells(int cells) {
  return std::clamp(cells, 1, kMaxCells);
}

}  // namespace

// Each level the zoom is above the tile's level doubles the cells, up to 4 doublings. Each level
// below halves them, up to 5 halvings. The result is clamped to [1, 255].
int TerrainRenderer::meshCells(int level, int zoom) {
  const int difference = zoom - level;
  // A mesh coarser than its tile's level keeps one cell: 16 / 2^5 would be none.
  const int cells = difference >= 0 ? kBaseCellCount << std::min(difference, 4)
                                    : kBaseCellCount >> std::min(-difference, 5);
  return clampCells(cells);
}

// The slope is the two-sample difference in the current and previous rows, averaged, then divided
// by the cell size and by b. Index i must be at least 2, which the shading lead guarantees. With a
// strength of 1, a = 0.5 gives a factor of 1.5 and a = -0.5 gives about 0.667.
std::array<float, 4> TerrainRenderer::shadeVertex(const float* previous, const float* current,
                                                  int i, float cellSize, bool mode) {
  const float b = mode ? 8.0f : 4.0f;
  const float a = 0.5f * ((current[i] - current[i - 2]) / cellSize / b +
                          (previous[i] - previous[i - 2]) / cellSize / b);
  // The strength is an atomic, so it may be changed from another thread between frames.
  const float strength = shadingStrength().load(std::memory_order_relaxed);
  const float factor = a >= 0.0f ? a * strength + 1.0f : 1.0f / (std::fabs(a) * strength + 1.0f);
  const ElevationGradient::Entry entry = ElevationGradient::current().entryForHeight(current[i]);
  std::array<float, 4> colour{};
  for (std::size_t channel = 0; channel < 3; ++channel) {
    // The gradient's 0–255 channels are scaled by the factor into 0–1.
    const float value = factor / 255.0f * static_cast<float>(entry[channel]);
    // A NaN factor (no slope to speak of) shades nothing rather than poisoning the colour.
    colour[channel] = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  }
  colour[3] = 1.0f;
  return colour;
}

void TerrainRenderer::buildBoxMesh(ElevationManager* elevations, RenderQueue& queue,
                                   const MercatorBox& box, GLuint texture, bool shaded, int cells,
                                   const std::optional<MercatorBox>& exclusion, float& minimum,
                                   float& maximum, std::optional<float> fixedHeight, bool mode) {
  // The width and height are computed in double so that max - min of int32 edges cannot overflow.
  const double width = static_cast<double>(box.maxX) - box.minX;
  const double height = static_cast<double>(box.maxY) - box.minY;
  // A box under one unit wide or high appends nothing, not even an item.
  if (width < 1.0 || height < 1.0) {
    return;
  }
  const int n = clampCells(cells);
  // The steps are rounded to float precision before they place samples.
  const double stepX = static_cast<double>(static_cast<float>(width / n));
  const double stepY = static_cast<double>(static_cast<float>(height / n));
  const int lead = shaded ? kShadeLead : 0;
  const int rowLength = n + 1 + lead;
  const std::size_t firstFloat = queue.vertices.size();
  const std::size_t firstIndex = queue.indices.size();
  const auto excluded = [&exclusion](double x, double y) {
    return exclusion.has_value() && x >= exclusion->minX && x <= exclusion->maxX &&
           y >= exclusion->minY && y <= exclusion->maxY;
  };

  const int floats = shaded ? kShadedFloats : kPlainFloats;
  // Only (n + 1)² vertices are stored. The lead samples are read for shading but never written.
  const auto vertexCount = static_cast<std::size_t>((n + 1) * (n + 1));
  // The vertices are sized once, so `out` stays valid; nothing resizes the vector inside the loop.
  queue.vertices.resize(firstFloat + vertexCount * static_cast<std::size_t>(floats));
  queue.indices.reserve(firstIndex + static_cast<std::size_t>(n * n * 6));
  float* out = queue.vertices.data() + firstFloat;
  std::vector<float> previous(static_cast<std::size_t>(rowLength), 0.0f);
  std::vector<float> current(static_cast<std::size_t>(rowLength), 0.0f);
  // Rows with j < 0 exist only to fill `previous` for the first shaded row.
  for (int j = -lead; j <= n; ++j) {
    const double y = samplePosition(box.minY, j, stepY);
    for (int i = -lead; i <= n; ++i) {
      current[static_cast<std::size_t>(i + lead)] =
          sampleHeight(elevations, samplePosition(box.minX, i, stepX), y, fixedHeight);
    }
    if (j >= 0) {
      const double nextY = samplePosition(box.minY, j + 1, stepY);
      for (int i = 0; i <= n; ++i) {
        const float z = current[static_cast<std::size_t>(i + lead)];
        const auto offsetX = static_cast<float>(i * stepX);
        // Positions are offsets from the box's minimum, which drawTile translates back. Dividing
        // by the box size maps the texture 0..1 across the box.
        const auto offsetY = static_cast<float>(j * stepY);
        std::array<float, 4> colour{};
        if (shaded) {
          colour = shadeVertex(previous.data(), current.data(), i + lead, static_cast<float>(stepX),
                               mode);
        }
        out =
            writeVertex(out, offsetX, offsetY, z, shaded ? colour.data() : nullptr,
                        offsetX / static_cast<float>(width), offsetY / static_cast<float>(height));
        // The last row and column close the grid but start no cell.
        if (i == n || j == n) {
          continue;
        }
        const double x = samplePosition(box.minX, i, stepX);
        const double nextX = samplePosition(box.minX, i + 1, stepX);
        // A cell is skipped only when both its first and opposite corners are excluded, so cells
        // straddling the exclusion edge are still drawn.
        if (excluded(x, y) && excluded(nextX, nextY)) {
          continue;
        }
        // Indices count from this mesh's first vertex, since the item's offset points at
        // firstFloat. The cell becomes triangles (k, k+1, up) and (k+1, up+1, up).
        const auto k = static_cast<uint16_t>(j * (n + 1) + i);
        const auto up = static_cast<uint16_t>(k + n + 1);
        queue.indices.insert(queue.indices.end(),
                             {k, static_cast<uint16_t>(k + 1), up, static_cast<uint16_t>(k + 1),
                              static_cast<uint16_t>(up + 1), up});
        // The range covers only heights at the first corner of emitted cells. The last row, the
        // last column and excluded cells are not counted.
        minimum = std::min(minimum, z);
        maximum = std::max(maximum, z);
      }
    }
    std::swap(previous, current);
  }
  // The count is the number of indices appended.
  addMeshItem(queue, GL_TRIANGLES, shaded, texture, firstFloat, firstIndex,
              static_cast<int32_t>(queue.indices.size() - firstIndex), true);
}

void TerrainRenderer::buildQuadMesh(ElevationManager* elevations, RenderQueue& queue,
                                    const std::array<vec2<double>, 4>& corners,
                                    const std::array<vec2<float>, 4>& texCoords, GLuint texture,
                                    bool shaded, int cells, float& minimum, float& maximum,
                                    std::optional<float> fixedHeight, bool mode) {
  // Vertices lie at corner 0 + fi·edge1 + fj·edge2, so the grid spans the parallelogram set by
  // corners 0, 1 and 3.
  const int n = clampCells(cells);
  const int lead = shaded ? kShadeLead : 0;
  const int side = n + 1 + lead;
  const vec2<double> origin = corners[0];
  const vec2<double> edge1(corners[1].x - origin.x, corners[1].y - origin.y);
  const vec2<double> edge2(corners[3].x - origin.x, corners[3].y - origin.y);
  const vec2<float> uvEdge1(texCoords[1].x - texCoords[0].x, texCoords[1].y - texCoords[0].y);
  const vec2<float> uvEdge2(texCoords[3].x - texCoords[0].x, texCoords[3].y - texCoords[0].y);
  // Edge1's length divided by n serves as the slope denominator for shading.
  const double cellSize = std::hypot(edge1.x, edge1.y) / n;
  const int floats = shaded ? kShadedFloats : kPlainFloats;

  // The grid's vertices, column i at row j at (j * (n + 1) + i) * floats.
  std::vector<float> grid(static_cast<std::size_t>((n + 1) * (n + 1) * floats));
  std::vector<float> previous(static_cast<std::size_t>(side), 0.0f);
  std::vector<float> current(static_cast<std::size_t>(side), 0.0f);
  for (int j = -lead; j <= n; ++j) {
    const double fj = static_cast<double>(j) / n;
    for (int i = -lead; i <= n; ++i) {
      const double fi = static_cast<double>(i) / n;
      const double x = std::trunc(origin.x + fi * edge1.x + fj * edge2.x);
      const double y = std::trunc(origin.y + fi * edge1.y + fj * edge2.y);
      // Sample points are truncated in the same way as samplePosition in the box mesh.
      current[static_cast<std::size_t>(i + lead)] = sampleHeight(elevations, x, y, fixedHeight);
    }
    if (j >= 0) {
      for (int i = 0; i <= n; ++i) {
        const double fi = static_cast<double>(i) / n;
        const float z = current[static_cast<std::size_t>(i + lead)];
        // Unlike the box mesh, the range here includes every vertex.
        minimum = std::min(minimum, z);
        maximum = std::max(maximum, z);
        std::array<float, 4> colour{};
        if (shaded) {
          colour = shadeVertex(previous.data(), current.data(), i + lead,
                               static_cast<float>(cellSize), mode);
        }
        writeVertex(grid.data() + (j * (n + 1) + i) * floats,
                    static_cast<float>(fi * edge1.x + fj * edge2.x),
                    static_cast<float>(fi * edge1.y + fj * edge2.y), z,
                    shaded ? colour.data() : nullptr,
                    texCoords[0].x + static_cast<float>(fi) * uvEdge1.x +
                        static_cast<float>(fj) * uvEdge2.x,
                    texCoords[0].y + static_cast<float>(fi) * uvEdge1.y +
                        static_cast<float>(fj) * uvEdge2.y);
      }
    }
    std::swap(previous, current);
  }

  // One strip per column pair; the repeated first and last vertices join the strips with
  // degenerate triangles, so the whole mesh is one draw.
  const std::size_t firstFloat = queue.vertices.size();
  // Each of the n strips has 2(n + 1) + 2 vertices. For example, n = 2 gives 8 per strip and 16 in
  // all.
  queue.vertices.reserve(firstFloat + static_cast<std::size_t>(n * (2 * (n + 1) + 2) * floats));
  const auto copyVertex = [&](int i, int j) {
    const auto at = grid.begin() + static_cast<std::ptrdiff_t>((j * (n + 1) + i) * floats);
    queue.vertices.insert(queue.vertices.end(), at, at + floats);
  };
  // Column i's strip repeats (i, 0), alternates (i, j) and (i+1, j), then repeats (i+1, n).
  for (int i = 0; i < n; ++i) {
    copyVertex(i, 0);
    for (int j = 0; j <= n; ++j) {
      copyVertex(i, j);
      copyVertex(i + 1, j);
    }
    copyVertex(i + 1, n);
  }
  const auto count =
      static_cast<int32_t>((queue.vertices.size() - firstFloat) / static_cast<std::size_t>(floats));
  addMeshItem(queue, GL_TRIANGLE_STRIP, shaded, texture, firstFloat, queue.indices.size(), count,
              false);
}

int TerrainRenderer::drawTile(const VXViewState& view, bool view3D, RenderQueue& queue,
                              int32_t originX, int32_t originY, MeshBlend blend,
                              float heightOffset) {
  // A queue that is neither dirty nor has items in effect draws nothing and returns 0.
  if (queue.dirty == 0 && !queue.hasItemsInEffect()) {
    return 0;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  // The camera's model-view is scaled to the view and then shifted by the mesh origin relative to
  // the view centre. z is lowered by the clearance and, in 3D only, by the lift.
  VXViewState::loadModelView(view.currentCamera(), view.angle,
                             static_cast<float>(view.viewportHeight), view3D);
  matrices.scaleUniform(view.density * view.scale);
  matrices.translate(static_cast<float>(originX - view.centerX),
                     static_cast<float>(originY - view.centerY),
                     -view.elevationOffset - (view3D ? heightOffset : 0.0f));
  // Pending vertices are committed before the buffers are bound.
  queue.commit(false);
  queue.bindBuffers();
  switch (blend) {
    case MeshBlend::kReplace:
      glDisable(GL_BLEND);
      break;
    case MeshBlend::kOver:
      glEnable(GL_BLEND);
      // Colour blends by source alpha while the alpha values are added. Multiply darkens the
      // colour by the source and leaves alpha unchanged.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
      break;
    case MeshBlend::kMultiply:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
      break;
  }
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  library.setClientState(kClientColorArray, 1);
  library.setClientState(kClientTexCoordArray, 1);
  for (const auto& item : queue.frontItems) {
    item->draw(view, nullptr);
  }
  // Whatever the mode, over blending is restored and the client arrays are disabled, so later
  // draws see that state.
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  library.setClientState(kClientColorArray, 0);
  library.setClientState(kClientTexCoordArray, 0);
  matrices.pop();
  return 1;
}

bool TerrainRenderer::elevationRange(ElevationManager* elevations, const MercatorBox& box,
                                     int count, float& minimum, float& maximum) {
  // The differences are taken in int64 so that int32 edges cannot overflow. On false, minimum and
  // maximum are left untouched.
  if (count <= 0 || box.maxX - static_cast<int64_t>(box.minX) < 1 ||
      box.maxY - static_cast<int64_t>(box.minY) < 1) {
    return false;
  }
  minimum = 100000.0f;
  maximum = -100000.0f;
  // The steps truncate. For example, a width of 1000 with count 3 gives a step of 333, so the
  // samples fall at 0, 333, 666 and 999.
  const int64_t stepX = (static_cast<int64_t>(box.maxX) - box.minX) / count;
  const int64_t stepY = (static_cast<int64_t>(box.maxY) - box.minY) / count;
  for (int j = 0; j <= count; ++j) {
    for (int i = 0; i <= count; ++i) {
      const float z = sampleHeight(elevations, static_cast<double>(box.minX + i * stepX),
                                   static_cast<double>(box.minY + j * stepY), std::nullopt);
      minimum = std::min(minimum, z);
      maximum = std::max(maximum, z);
    }
  }
  return true;
}

namespace {

struct CurrentMatrices {
  Matrix4 modelView;
  Matrix4 projection;
  int viewport[4];
};

// Reads the tops of the model-view and projection stacks, so results depend on the matrices loaded
// when it is called.
CurrentMatrices currentMatrices(const VXViewState& view) {
  const MatrixStack& matrices = ShaderLibrary::instance().matrices();
  return {matrices.top(kMatrixModelView),
          matrices.top(kMatrixProjection),
          {view.viewportX, view.viewportY, view.viewportWidth, view.viewportHeight}};
}

}  // namespace

bool TerrainRenderer::projectWithElevation(const VXViewState& view, float x, float y, float z,
                                           vec2<float>& screen, float margin) {
  const CurrentMatrices current = currentMatrices(view);
  const float object[3] = {x, y, z};
  float window[3] = {};
  if (!projectToScreen(object, current.modelView.data(), current.projection.data(),
                       current.viewport, window)) {
    return false;
  }
  screen = vec2<float>(window[0], window[1]);
  // `screen` is written even for a point outside; the return value tells whether it lies within
  // the viewport widened by `margin` on every side.
  return window[0] >= static_cast<float>(view.viewportX) - margin &&
         window[0] <= static_cast<float>(view.viewportX + view.viewportWidth) + margin &&
         window[1] >= static_cast<float>(view.viewportY) - margin &&
         window[1] <= static_cast<float>(view.viewportY + view.viewportHeight) + margin;
}

bool TerrainRenderer::projectedExtent(const VXViewState& view, const std::array<float, 3>& first,
                                      const std::array<float, 3>& second, float& width,
                                      float& height, float margin) {
  const CurrentMatrices current = currentMatrices(view);
  float dx = 0.0f;
  float dy = 0.0f;
  // Width and height are written only when the segment projects.
  if (!projectedSegmentExtent(current.modelView.data(), current.projection.data(), current.viewport,
                              first.data(), second.data(), margin, dx, dy)) {
    return false;
  }
  width = dx;
  height = dy;
  return true;
}
