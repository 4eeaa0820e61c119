/*
 * Renders a PNG sketch of how a parsed style draws the compiled tiles around one point.
 * drawStylePreview takes a snapshot of the style and builds a Projection from the Mercator centre
 * and zoom. It works out a tile box covering the view plus a margin, fetches shape, road and POI
 * tiles for it, and paints the land colour. It then calls drawShapes, drawRoads and drawPois in
 * that order, so each later layer covers the earlier ones. All three share the Projection and the
 * snapshot's per-zoom code lists and records.
 */
#include "tools/styleart/StylePreview.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "tools/styleart/Canvas.h"
#include "tools/maptiles/CompiledMapTiles.h"
#include "tools/styleart/LineStroke.h"
#include "tools/styleart/StyleImages.h"
#include "tools/stylegen/StylePalette.h"

namespace {

// Past the view's edges, so that wide lines and icons of features just outside show.
constexpr double kMarginPixels = 64;
// Below this zoom the shape tree is read at this level once world textures take over.
constexpr int kShapeLevelAboveWorldTextures = 11;

// Mercator units to pixels of the canvas.
struct Projection {
  double centreX;
  double centreY;
  double scale;
  double halfWidth;
  double halfHeight;

  // Maps a Mercator point to canvas pixels: offset from the centre, scale, then shift by half the
  // canvas. At zoom 16 on a 1024-wide view the scale is 0.5, so a point 100 units east of the
  // centre lands at x = 50 + 512 = 562.
  void moveTo(cairo_t* cr, double x, double y) const {
    cairo_move_to(cr, (x - centreX) * scale + halfWidth, (y - centreY) * scale + halfHeight);
  }
  void lineTo(cairo_t* cr, double x, double y) const {
    cairo_line_to(cr, (x - centreX) * scale + halfWidth, (y - centreY) * scale + halfHeight);
  }
};

// Appends a polyline of tile-relative points to the path.
void addPolyline(cairo_t* cr, const Projection& projection, const TileBox& box,
                 const MercatorPosition* begin, const MercatorPosition* end) {
  for (const MercatorPosition* point = begin; point != end; ++point) {
    // Tile points are offsets from the tile box's corner, so adding x0 and y0 gives absolute
    // Mercator units before projecting.
    const double x = static_cast<double>(box.x0) + point->x;
    const double y = static_cast<double>(box.y0) + point->y;
    if (point == begin) {
      projection.moveTo(cr, x, y);
    } else {
      projection.lineTo(cr, x, y);
    }
  }
}

// Draws each shape code listed at this zoom, in list order, across all tiles. For each code,
// polygons are filled and outlined one by one, then lines are stroked one by one.
void drawShapes(cairo_t* cr, const Projection& projection, const StyleContent& content, int zoom,
                const std::vector<CompiledMapTiles::Tile<ShapeTile>>& tiles) {
  for (const int32_t code : content.shapeCodes[static_cast<std::size_t>(zoom)]) {
    const auto record =
        content.find(false, static_cast<uint16_t>(code), static_cast<uint16_t>(zoom));
    if (record == nullptr) {
      continue;
    }
    for (const auto& tile : tiles) {
      const ShapeTile& shape = *tile.decoded;
      const auto range = shape.featureIndex.find(static_cast<uint16_t>(code));
      if (range == shape.featureIndex.end()) {
        continue;
      }
      const VXPolygonStyle& polygon = record->polygon;
      if (polygon.enabled && (polygon.fill || polygon.outline)) {
        for (int32_t p = range->second.firstPolygon;
             p < range->second.firstPolygon + range->second.polygonCount; ++p) {
          std::size_t first = static_cast<std::size_t>(shape.polygons[static_cast<std::size_t>(p)].firstPoint);
          for (const int16_t size : shape.polygons[static_cast<std::size_t>(p)].ringSizes) {
            // A negative ring size, or a ring running past the points array, stops reading this
            // polygon's rings; rings already added are still filled and outlined below.
            if (size < 0 || first + static_cast<std::size_t>(size) > shape.points.size()) {
              break;
            }
            addPolyline(cr, projection, shape.box, shape.points.data() + first,
                        shape.points.data() + first + size);
            cairo_close_path(cr);
            first += static_cast<std::size_t>(size);
          }
          // Even-odd filling lets inner rings cut holes in the outer ring. Fill and stroke both
          // preserve the path so they share the rings, and new_path clears it before the next
          // polygon.
          cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
          if (polygon.fill) {
            setStyleColour(cr, polygon.fillColor.value);
            cairo_fill_preserve(cr);
          }
          if (polygon.outline && polygon.outlineWidth > 0) {
            setStyleColour(cr, polygon.outlineColor.value);
            cairo_set_line_width(cr, polygon.outlineWidth);
            cairo_stroke_preserve(cr);
          }
          cairo_new_path(cr);
        }
      }
      if (record->line.enabled) {
        for (int32_t l = range->second.firstLine;
             l < range->second.firstLine + range->second.lineCount; ++l) {
          int32_t first = 0;
          int32_t end = 0;
          shape.getElementRange(l, first, end);
          // Skips ranges with fewer than two points or reaching past the points array, since they
          // form no segment or lie outside the points.
          if (first < 0 || end - first < 2 || static_cast<std::size_t>(end) > shape.points.size()) {
            continue;
          }
          addPolyline(cr, projection, shape.box, shape.points.data() + first,
                      shape.points.data() + end);
          // Casing and then fill on the same path, line by line, so each line's fill covers its
          // own casing. Unlike drawRoads, a later line's casing can cover an earlier line's fill
          // here.
          strokeLineCasing(cr, record->line);
          if (record->line.fill) {
            strokeLineFill(cr, record->line);
          }
          cairo_new_path(cr);
        }
      }
    }
  }
}

// The roads of one type from every tile into the path.
void addRoads(cairo_t* cr, const Projection& projection, uint16_t type,
              const std::vector<CompiledMapTiles::Tile<RoadTile>>& tiles) {
  for (const auto& tile : tiles) {
    const RoadTile& road = *tile.decoded;
    for (const AttributeRun& run : road.attributeRuns) {
      if (run.type != type) {
        continue;
      }
      for (uint32_t element = run.firstElement;
           element < static_cast<uint32_t>(run.firstElement) + run.elementCount; ++element) {
        const MercatorPosition* begin = nullptr;
        const MercatorPosition* end = nullptr;
        road.getRoadPoints(element, begin, end);
        if (begin != nullptr && end - begin >= 2) {
          addPolyline(cr, projection, road.box, begin, end);
        }
      }
    }
  }
}

// Strokes roads in two passes over the zoom's road list: every casing first, then every fill. No
// fill is drawn until all casings are, so fills meet at crossings without casing lines across
// them. Within each pass, later codes draw over earlier ones.
void drawRoads(cairo_t* cr, const Projection& projection, const StyleContent& content, int zoom,
               const std::vector<CompiledMapTiles::Tile<RoadTile>>& tiles) {
  const auto& codes = content.roadCodes[static_cast<std::size_t>(zoom)];
  for (const bool casings : {true, false}) {
    for (const int32_t code : codes) {
      const auto record =
          content.find(false, static_cast<uint16_t>(code), static_cast<uint16_t>(zoom));
      if (record == nullptr || !record->line.enabled ||
          (casings ? !record->line.outline : !record->line.fill)) {
        continue;
      }
      addRoads(cr, projection, static_cast<uint16_t>(code), tiles);
      if (casings) {
        strokeLineCasing(cr, record->line);
      } else {
        strokeLineFill(cr, record->line);
      }
      cairo_new_path(cr);
    }
  }
}

void drawPois(Canvas& canvas, const Projection& projection, const StyleContent& content, int zoom,
              const std::vector<CompiledMapTiles::Tile<POITile>>& tiles, const KitStyle& kit,
              const std::string& fontFolder) {
  for (const int32_t code : content.poiCodes[static_cast<std::size_t>(zoom)]) {
    const auto record =
        content.find(false, static_cast<uint16_t>(code), static_cast<uint16_t>(zoom));
    if (record == nullptr || !record->point.icon) {
      continue;
    }
    // The icon's side is the icon texture's widthFor(0) when the record has a texture, otherwise
    // the record's own icon width.
    const double size = record->point.iconTexture != nullptr
                            ? record->point.iconTexture->widthFor(0)
                            : record->point.iconWidth;
    for (const auto& tile : tiles) {
      const POITile& pois = *tile.decoded;
      const auto range = pois.categoryIndex.find(static_cast<uint16_t>(code));
      if (range == pois.categoryIndex.end()) {
        continue;
      }
      for (uint32_t i = range->second.first;
           i < static_cast<uint32_t>(range->second.first) + range->second.count; ++i) {
        const POIRecord& poi = pois.pois[i];
        const double x = (poi.x - projection.centreX) * projection.scale + projection.halfWidth;
        const double y = (poi.y - projection.centreY) * projection.scale + projection.halfHeight;
        // Shifting by half the size centres the square plate on the point: a 32-pixel icon at
        // (400, 300) starts at (384, 284).
        drawPoiPlate(canvas, x - size / 2, y - size / 2, size, code, kit.palette, fontFolder);
      }
    }
  }
}

}  // namespace

bool drawStylePreview(const StyleCollection& style, const KitStyle& kit,
                      const CompiledMapTiles& tiles, const PreviewView& view,
                      const std::string& path, const std::string& fontFolder, std::string& error) {
  const auto content = style.snapshot();
  const int zoom = std::clamp(static_cast<int>(view.zoom), 0, StyleContent::kZoomCount - 1);
  const uint32_t detail = std::min<uint32_t>(style.detailLevel(), 3);
  const vec2<double> centre = gpsToMercator(view.longitude, view.latitude);
  // scale = 2^(zoom - 17): one pixel per Mercator unit at zoom 17 and half that at zoom 16. Each
  // zoom step doubles the pixels per unit, and a fractional zoom gives a scale in between.
  const Projection projection{centre.x, centre.y, std::exp2(view.zoom - 17), view.width / 2.0,
                              view.height / 2.0};
  // How far the view plus its margin reaches from the centre, in Mercator units. At zoom 16 on a
  // 1024 x 768 view, reachX = (512 + 64) / 0.5 = 1152 and reachY = (384 + 64) / 0.5 = 896.
  const double reachX = (projection.halfWidth + kMarginPixels) / projection.scale;
  const double reachY = (projection.halfHeight + kMarginPixels) / projection.scale;
  const TileBox box{static_cast<int32_t>(std::floor(centre.x - reachX)),
                    static_cast<int32_t>(std::floor(centre.y - reachY)),
                    static_cast<int32_t>(std::ceil(centre.x + reachX)),
                    static_cast<int32_t>(std::ceil(centre.y + reachY))};
  // The levels the tile selector reads the three trees at.
  const int shapeLevel =
      content->worldTextureZoom[detail] < zoom && zoom < kShapeLevelAboveWorldTextures
          ? kShapeLevelAboveWorldTextures
          : zoom;
  std::vector<CompiledMapTiles::Tile<ShapeTile>> shapes;
  std::vector<CompiledMapTiles::Tile<RoadTile>> roads;
  std::vector<CompiledMapTiles::Tile<POITile>> pois;
  // The reads short-circuit, so a failed shape read skips the road and POI reads, and false
  // returns with error as the tile reader set it. Shapes are read at shapeLevel: with
  // worldTextureZoom 6 and zoom 8 it is 11, while zoom 5 or 12 keeps the zoom itself.
  if (!tiles.shapes(box, shapeLevel, shapes, error) ||
      !tiles.roads(box, style.maxFunctionalClass(detail, static_cast<uint32_t>(zoom)), roads,
                   error) ||
      !tiles.pois(box, zoom, pois, error)) {
    return false;
  }

  Canvas canvas(view.width, view.height);
  cairo_t* cr = canvas.cr();
  setStyleColour(cr, content->world.landColor.value);
  cairo_paint(cr);
  drawShapes(cr, projection, *content, zoom, shapes);
  drawRoads(cr, projection, *content, zoom, roads);
  drawPois(canvas, projection, *content, zoom, pois, kit, fontFolder);
  return canvas.writePNG(path, error);
}
