#include "shared/vxcc/overlays/shapes/DottedOutline.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"

namespace {

// Path pieces shorter than this lay nothing.
constexpr double kShortestPiece = 0.001;

double pathLength(const std::vector<vec2<float>>& path) {
  double length = 0.0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const double piece = std::hypot(static_cast<double>(path[i].x) - path[i - 1].x,
                                    static_cast<double>(path[i].y) - path[i - 1].y);
    if (std::isfinite(piece)) {
      length += piece;
    }
  }
  return length;
}

// The quad of the piece [from, to] of a segment, `half` wide on each side: two triangles.
void appendQuad(std::vector<float>& out, double ax, double ay, double ux, double uy, double from,
                double to, double half) {
  const double nx = -uy * half;
  const double ny = ux * half;
  const double x0 = ax + ux * from;
  const double y0 = ay + uy * from;
  const double x1 = ax + ux * to;
  const double y1 = ay + uy * to;
  const double corners[6][2] = {{x0 + nx, y0 + ny}, {x0 - nx, y0 - ny}, {x1 + nx, y1 + ny},
                                {x1 + nx, y1 + ny}, {x0 - nx, y0 - ny}, {x1 - nx, y1 - ny}};
  for (const auto& corner : corners) {
    out.push_back(static_cast<float>(corner[0]));
    out.push_back(static_cast<float>(corner[1]));
  }
}

// Dashes start at every multiple of the period along the path and run `dash` long; a period
// of 0 lays the path whole. Positions come from the dash's index, never from a running sum,
// so that dashes far shorter than the coordinates still end. Answers the quads laid.
std::size_t layDashes(std::vector<float>& out, const std::vector<vec2<float>>& path, double dash,
                      double period, double half) {
  std::size_t quads = 0;
  double along = 0.0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const double ax = path[i - 1].x;
    const double ay = path[i - 1].y;
    const double dx = static_cast<double>(path[i].x) - ax;
    const double dy = static_cast<double>(path[i].y) - ay;
    const double length = std::hypot(dx, dy);
    if (!std::isfinite(length) || length < kShortestPiece) {
      continue;
    }
    const double ux = dx / length;
    const double uy = dy / length;
    const double start = along;
    const double end = along + length;
    along = end;
    if (period <= 0.0) {
      appendQuad(out, ax, ay, ux, uy, 0.0, length, half);
      ++quads;
      continue;
    }
    for (double k = std::floor(start / period); k * period < end; k += 1.0) {
      const double from = std::max(start, k * period);
      const double to = std::min(end, k * period + dash);
      if (to - from > 0.0) {
        appendQuad(out, ax, ay, ux, uy, from - start, to - start, half);
        ++quads;
      }
    }
  }
  return quads;
}

}  // namespace

void DottedOutline::update(const Pattern& pattern, float mapScale) {
  if (mapScale == builtScale_) {
    return;
  }
  builtScale_ = mapScale;
  queue_.clear();
  quads_ = 0;
  queue_.dirty = 1;
  if (!(mapScale > 0.0f) || !std::isfinite(mapScale)) {
    return;
  }
  // Screen points over the map scale: lengths that the view shows at the same size at every
  // zoom.
  const double dash = static_cast<double>(pattern.dashLength) / mapScale;
  double period = dash + static_cast<double>(pattern.gapLength) / mapScale;
  const double half = 0.5 * static_cast<double>(pattern.width) / mapScale;
  double dashes = 0.0;
  for (const std::vector<vec2<float>>* path : pattern.paths) {
    if (path != nullptr) {
      dashes += std::ceil(pathLength(*path) / period);
    }
  }
  if (!(dashes <= static_cast<double>(kMaxDashes))) {
    period = 0.0;
    if (!reportedSolid_) {
      reportedSolid_ = true;
      engineLogError(EngineLogModule::MapRenderer,
                     "Dotted outline of %.0f dashes drawn solid (at most %zu)", dashes, kMaxDashes);
    }
  }
  for (const std::vector<vec2<float>>* path : pattern.paths) {
    if (path != nullptr) {
      quads_ += layDashes(queue_.vertices, *path, dash, period, half);
    }
  }
  if (quads_ == 0) {
    return;
  }
  auto item = std::make_shared<PipelineItem>(GL_TRIANGLES, 2);
  item->count = static_cast<int32_t>(std::min<std::size_t>(quads_ * 6, INT32_MAX));
  item->colour = pattern.colour;
  item->drawColour = pattern.colour;
  queue_.addPipelineItem(std::move(item), true);
}
