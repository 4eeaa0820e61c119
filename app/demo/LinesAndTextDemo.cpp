/*
 * Draws a Monaco view at zoom 16 from the engine's own frame, then adds geometry and text over it
 * on the GL thread. Road elements around the view are read from the cache folder's road tiles. The
 * longest footway is logged into the pedestrian trail so the frame itself draws it. A route is
 * chained onward from the longest primary road, and the longest secondary road is drawn in the
 * track style. Both lines are built into their own render queues against the frame's view and
 * drawn over the finished frame, then road names and a title are drawn in pixels. The trail is
 * hidden and cleared afterwards, and a build failure still writes the picture but returns false.
 */
#include "app/demo/LinesAndTextDemo.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/demo/DemoFrames.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "platform/image/PNGWriter.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/interface/overlays/VXTrailInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/items/tiles/PolylineDrawable.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

namespace fs = std::filesystem;

constexpr double kLongitude = 7.4215;
constexpr double kLatitude = 43.7365;
constexpr float kZoom = 16.0f;
// Road codes of the map data.
constexpr int kPrimary = 13;
constexpr int kSecondary = 17;
constexpr int kFootway = 29;
// Style type given to the drawable for the secondary road.
constexpr int kTrackType = 11;
// The route joins at most four roads.
constexpr std::size_t kRouteRoads = 4;
constexpr float kRoadNamePixels = 13.0f;
constexpr float kTitlePixels = 20.0f;
constexpr const char* kTitle = "Monaco · Μονακό · Монако";

// Points are absolute Mercator positions; `length` is the sum of the steps between them in the
// same units.
struct Road {
  int code = 0;
  uint32_t nameId = 0;
  std::vector<vec2<double>> points;
  double length = 0.0;
};

// Every road element of the version that has a point inside `box`, with its whole points.
std::vector<Road> roadsMeeting(MapAccess& access, const fs::path& cacheFolder,
                               const VXBoundingBox& box) {
  std::vector<Road> roads;
  const RoadAttributeTable attributes = access.getAttributes(0);
  std::error_code error;
  // The error_code form means an unreadable folder yields no roads instead of throwing.
  for (const auto& entry : fs::directory_iterator(cacheFolder, error)) {
    if (entry.path().extension() != ".rng") {
      continue;
    }
    const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
    // Each tile id is the file stem read as a decimal.
    const auto tile = access.getRoadTile(0, id, 255, RoadTileDecodeOptions::kElementBoxes);
    if (tile == nullptr) {
      continue;
    }
    for (uint32_t e = 0; e < tile->elements.size(); ++e) {
      const uint32_t first = tile->elements[e].firstSegment;
      // Elements whose first segment is out of range, or whose attribute index the table does not
      // know, are skipped. Code and name come from the first segment only.
      if (first >= tile->segments.size() ||
          !attributes.contains(tile->segments[first].attributeIndex)) {
        continue;
      }
      const MercatorPosition* begin = nullptr;
      const MercatorPosition* end = nullptr;
      // Gives the element's points as [begin, end); a null `begin` yields no points.
      tile->getRoadPoints(e, begin, end);
      Road road;
      road.code = attributes.type(tile->segments[first].attributeIndex);
      road.nameId = tile->segments[first].valueA;
      bool inside = false;
      for (const MercatorPosition* p = begin; p != nullptr && p < end; ++p) {
        // Tile points are relative to the tile box's origin, so it is added to get absolute
        // positions.
        const vec2<double> point{static_cast<double>(p->x) + tile->box.x0,
                                 static_cast<double>(p->y) + tile->box.y0};
        // One point inside the box keeps the whole road, with all of its points.
        inside = inside || (point.x >= box.minX && point.x <= box.maxX && point.y >= box.minY &&
                            point.y <= box.maxY);
        if (!road.points.empty()) {
          road.length += std::hypot(point.x - road.points.back().x, point.y - road.points.back().y);
        }
        road.points.push_back(point);
      }
      // Roads with fewer than two points are dropped.
      if (inside && road.points.size() >= 2) {
        roads.push_back(std::move(road));
      }
    }
  }
  return roads;
}

// Ties keep the first road found; the result is null when no road has that code.
const Road* longestOf(const std::vector<Road>& roads, int code) {
  const Road* best = nullptr;
  for (const Road& road : roads) {
    if (road.code == code && (best == nullptr || road.length > best->length)) {
      best = &road;
    }
  }
  return best;
}

// The longest primary road, continued at its end by the longest road that starts or ends
// there, a few times over.
std::vector<vec2<double>> routeOver(const std::vector<Road>& roads) {
  const Road* start = longestOf(roads, kPrimary);
  if (start == nullptr) {
    return {};
  }
  std::vector<vec2<double>> route = start->points;
  std::vector<const Road*> used{start};
  // Each pass appends the longest unused road whose first or last point equals the route's last
  // point exactly.
  while (used.size() < kRouteRoads) {
    const Road* next = nullptr;
    bool reversed = false;
    for (const Road& road : roads) {
      // Roads already used, or not longer than the current candidate, are skipped. The candidate
      // is therefore the longest road that touches the end.
      if (std::find(used.begin(), used.end(), &road) != used.end() ||
          (next != nullptr && road.length <= next->length)) {
        continue;
      }
      if (road.points.front() == route.back() || road.points.back() == route.back()) {
        next = &road;
        // A road that ends at the route's end is appended back to front.
        reversed = road.points.back() == route.back();
      }
    }
    if (next == nullptr) {
      break;
    }
    used.push_back(next);
    if (reversed) {
      // The +1 skips the shared point. Example: the route ends at P and the road is [Q, R, P];
      // rbegin()+1 is R, so R then Q are appended.
      route.insert(route.end(), next->points.rbegin() + 1, next->points.rend());
    } else {
      route.insert(route.end(), next->points.begin() + 1, next->points.end());
    }
  }
  return route;
}

// The point halfway along the road.
vec2<double> middleOf(const Road& road) {
  // Walks the steps, subtracting each from the remaining half length until a step covers what is
  // left. Example: steps 3 and 5 give length 8 and half 4; the first step leaves 1, so the point
  // is 1/5 along the second step. Zero-length steps are passed over.
  double left = road.length / 2.0;
  for (std::size_t i = 1; i < road.points.size(); ++i) {
    const vec2<double>& a = road.points[i - 1];
    const vec2<double>& b = road.points[i];
    const double step = std::hypot(b.x - a.x, b.y - a.y);
    if (step >= left && step > 0.0) {
      return {a.x + (b.x - a.x) * left / step, a.y + (b.y - a.y) * left / step};
    }
    left -= step;
  }
  // Reached when rounding leaves a remainder after the last step.
  return road.points.back();
}

// Points relative to the first, as the drawable takes them.
std::vector<vec2<float>> relativePoints(const std::vector<vec2<double>>& points) {
  // Offsets from the first point keep the float values small. The queue is drawn later with
  // points[0] as its origin.
  std::vector<vec2<float>> relative;
  for (const vec2<double>& p : points) {
    relative.push_back(
        {static_cast<float>(p.x - points[0].x), static_cast<float>(p.y - points[0].y)});
  }
  return relative;
}

// `points` are absolute, and `queue` holds the geometry built relative to points[0].
struct Drawing {
  std::vector<vec2<double>> points;
  RenderQueue queue;
};

// The map's names, each once, at the middle of its longest road on screen (pixels), none
// over another.
void addRoadNames(TextureFont& font, const std::vector<Road>& roads, const VXViewState& view,
                  MapAccess& access, int width, int height) {
  std::map<std::string, const Road*> named;
  for (const Road& road : roads) {
    // Only primary and secondary roads are named; a name id whose low 20 bits are zero is skipped.
    if ((road.code != kPrimary && road.code != kSecondary) || (road.nameId & 0xFFFFF) == 0) {
      continue;
    }
    char text[256] = {};
    bool missing = false;
    // One byte of the buffer is kept for the terminator. An unreadable or empty name is skipped.
    if (!access.readTextBucket(0, road.nameId, 255, text, sizeof(text) - 1, missing) ||
        text[0] == '\0') {
      continue;
    }
    // The map keeps the longest road per name. Names are iterated alphabetically, so an earlier
    // name wins a place where two boxes overlap.
    const Road*& kept = named[text];
    if (kept == nullptr || road.length > kept->length) {
      kept = &road;
    }
  }
  std::vector<IntBox> placed;
  const GLColor ink{0.1f, 0.1f, 0.1f, 1.0f};
  const GLColor halo{1.0f, 1.0f, 1.0f, 1.0f};
  for (const auto& [name, road] : named) {
    const vec2<double> middle = middleOf(*road);
    double x = 0.0;
    double y = 0.0;
    view.mercatorToScreen(middle.x, middle.y, x, y);
    const float textWidth = font.measureWidth(name);
    // Screen points times density give pixels; the text is centred on the road's middle.
    const auto left = static_cast<float>(std::round(x * view.density - textWidth / 2.0f));
    // The baseline sits a third of the text height below the road's middle.
    const auto baseline = static_cast<float>(std::round(y * view.density + kRoadNamePixels / 3));
    // The box pads 4 px on each side and 6 px below the baseline; it is used for the on-screen and
    // overlap tests.
    const IntBox box(static_cast<int>(left) - 4, static_cast<int>(baseline - kRoadNamePixels),
                     static_cast<int>(left + textWidth) + 4, static_cast<int>(baseline) + 6);
    const bool onScreen =
        box.minimum.x >= 0 && box.minimum.y >= 0 && box.maximum.x < width && box.maximum.y < height;
    const bool free = std::none_of(placed.begin(), placed.end(),
                                   [&box](const IntBox& other) { return other.overlaps(box); });
    if (onScreen && free) {
      placed.push_back(box);
      // The text projection's y grows upwards, so the baseline is flipped from the screen's
      // top-down y.
      font.addText(name, left, static_cast<float>(height) - baseline, ink, halo);
    }
  }
}

// The screen batch of each font, halo first, with the frame's textured program in pixels.
void drawScreenText(const std::vector<TextureFont*>& fonts, int width, int height) {
  ShaderLibrary& library = ShaderLibrary::instance();
  library.useProgram(FixedPipelineAlpha);
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  // Pixel coordinates with the origin at the bottom left.
  matrices.ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
  matrices.matrixMode(kMatrixModelView);
  matrices.loadIdentity();
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 1);
  library.setClientState(kClientColorArray, 1);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  // Every font's halo is drawn before any ink, so no halo covers another font's letters.
  for (const bool haloPass : {true, false}) {
    for (TextureFont* font : fonts) {
      font->drawBatch(haloPass, TextureFont::kScreenBatch);
    }
  }
  // Position stays on; only the texture coordinate and colour arrays are turned off.
  library.setClientState(kClientTexCoordArray, 0);
  library.setClientState(kClientColorArray, 0);
}

}  // namespace

bool writeLinesAndText(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                       int height, const fs::path& cacheFolder, const fs::path& fontFile,
                       const fs::path& file, std::ostream& out, std::ostream& err) {
  VXEngineState& engine = VXEngineState::instance();
  MapRenderer& renderer = *engine.renderer;
  // One-ways off, flat view, north up, camera over the fixed point at zoom 16.
  VX_ShowOneWays(0);
  VX_SetView3D(0);
  VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
  VX_SetZoom(kZoom, 0, 0);
  VX_SetAngle(0.0f, 0, 0);
  VX_SetNorthIndicator(0, 5, 5);
  VXBoundingBox box{};
  // The box of the view at this zoom and size, which roadsMeeting compares against the absolute
  // tile points.
  VX_GetBoundingBoxByZoom(kLongitude, kLatitude, width, height, kZoom, &box);
  const std::vector<Road> roads = roadsMeeting(*engine.mapAccess, cacheFolder, box);
  const Road* footway = longestOf(roads, kFootway);
  // The dashed line uses the longest secondary road.
  const Road* track = longestOf(roads, kSecondary);
  Drawing route{routeOver(roads), {}};
  if (footway == nullptr || track == nullptr || route.points.empty()) {
    err << "yonderpicks: no footway, secondary or primary road around Monaco's view\n";
    return false;
  }
  // The trail is walked along the footway and drawn by the frame itself.
  VX_SetLogTrail(1);
  VX_SetShowTrail(1);
  VX_SetPedestrianTrail(1, 3);
  for (const vec2<double>& p : footway->points) {
    // The footway's Mercator points are logged directly into the trail while logging is on.
    renderer.pedestrianTrail().logPosition(p.x, p.y);
  }
  // Logging is turned off again before any frame is rendered; showing stays on.
  VX_SetLogTrail(0);

  // The timer covers the warm render, the extra drawing and the write.
  const auto start = std::chrono::steady_clock::now();
  const DemoFrames warm = renderUntilComplete(gl, target, width, height);

  Drawing dashed{track->points, {}};
  // The frame's view is read on the GL thread and used both to build the lines and to draw them.
  const VXViewState view = gl.run([&renderer] { return renderer.frameView(); }).value();
  bool built = PolylineDrawable::buildFromPoints(renderer.tileRenderBuilder(),
                                                 relativePoints(route.points), route.queue, view,
                                                 PolylineDrawable::kRouteType, 0, true, nullptr);
  // The call comes before `&& built`, so the track is built even when the route failed.
  built =
      PolylineDrawable::buildFromPoints(renderer.tileRenderBuilder(), relativePoints(dashed.points),
                                        dashed.queue, view, kTrackType, 0, true, nullptr) &&
      built;
  // There is no early return: the picture is still written, and `built` is returned at the end.
  if (!built) {
    err << "yonderpicks: the route or the track could not be built with the day style\n";
  }
  auto picture = gl.run([&] {
    target.bind();
    glViewport(0, 0, width, height);
    MatrixStack& matrices = ShaderLibrary::instance().matrices();
    matrices.matrixMode(kMatrixProjection);
    matrices.loadIdentity();
    // Centred on the screen's middle, with y growing downwards. The integer division drops the odd
    // pixel of an odd width.
    matrices.ortho(-static_cast<float>(width / 2), static_cast<float>(width / 2),
                   static_cast<float>(height / 2), -static_cast<float>(height / 2), -1.0f, 1.0f);
    matrices.matrixMode(kMatrixModelView);
    matrices.loadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    for (Drawing* drawing : {&route, &dashed}) {
      // Drawn with the drawing's first point as origin, matching relativePoints.
      drawing->queue.draw(view, false, drawing->points[0].x, drawing->points[0].y, true, nullptr,
                          true, true);
      // The queue's buffers are released on the GL thread right after it has drawn.
      drawing->queue.releaseGLBuffers();
    }
    const float density = view.density;
    // Pixel sizes are divided by density, so the names come out 13 px and the title 20 px.
    TextureFont names({fontFile.string()}, true, density, 1, kRoadNamePixels / density, 1);
    TextureFont title({fontFile.string()}, true, density, 2, kTitlePixels / density, 1);
    addRoadNames(names, roads, view, *VXEngineState::instance().mapAccess, width, height);
    // The title sits 24 px in from the left and from the top, in y-up pixels.
    title.addText(kTitle, 24.0f, static_cast<float>(height) - 24.0f - kTitlePixels,
                  GLColor{0.05f, 0.2f, 0.5f, 1.0f}, GLColor{1.0f, 1.0f, 1.0f, 1.0f});
    drawScreenText({&names, &title}, width, height);
    return target.readPixels();
  });
  // Hidden and cleared before any check below, so every path after the drawing leaves the trail
  // off.
  VX_SetShowTrail(0);
  VX_ClearTrail();
  // Two layers of result: the GL thread's run, and the readPixels inside it.
  if (!picture || !picture.value()) {
    err << "yonderpicks: " << (picture ? picture.value().error() : picture.error()) << '\n';
    return false;
  }
  if (auto written = platform::writePNG(file, picture.value().value()); !written) {
    err << "yonderpicks: " << written.error() << '\n';
    return false;
  }
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
  out << "Map " << file.filename().string() << ": " << warm.frames
      << (warm.frames == 1 ? " frame, " : " frames, ") << milliseconds << " ms"
      << (warm.complete ? "" : " (incomplete)") << ", written to " << file.string() << '\n';
  // False when either line failed to build, even though the picture was written.
  return built;
}
