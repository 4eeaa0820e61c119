#pragma once

#include <cstdint>
#include <memory>

#include "shared/vxcc/data/formats/TileBox.h"
#include "shared/vxcc/items/tiles/RenderTileCache.h"
#include "shared/vxcc/overlays/places/VXMapPOIInfo.h"
#include "shared/vxcc/view/VXViewState.h"

class MapAccess;
class POIRenderTile;
class POITile;
class StyleCollection;

// The map's own place nearest to a point, among the places the style shows at the view's
// integer zoom inside the view box, read from the POI tiles of map slot 0. Tiles come from
// the renderer's decoded tiles, else from the disk cache or the packages; a tile found
// nowhere is requested from the map data service and skipped, never waited for, and one
// whose download is queued is skipped without a second request.
class MapPlaceSearch {
 public:
  // Per integer zoom: the half-size of the box searched around the point and the largest
  // distance accepted, in Mercator units.
  struct Reach {
    int32_t halfSize;
    double limit;
  };
  static Reach reachAt(int32_t zoom);

  // `warmTiles` may be null; `viewBox` is the view's box in Mercator units, bounds included.
  MapPlaceSearch(MapAccess& access, RenderTileCache<POIRenderTile>* warmTiles,
                 const StyleCollection* style, const VXViewState& view, const MercatorBox& viewBox);

  // The nearest place among the tiles of the whole view, at any distance.
  bool findMapPOIInView(double x, double y, VXMapPOIInfo& out);
  // The nearest place among the tiles near the point, within the zoom's reach.
  bool findMapPOINear(double x, double y, VXMapPOIInfo& out);

 private:
  bool search(const TileBox& tileQuery, double x, double y, double limit, VXMapPOIInfo& out);
  std::shared_ptr<const POITile> tileOf(uint32_t tileId);
  static void fill(const POITile& tile, std::size_t index, VXMapPOIInfo& out);

  MapAccess& access_;
  RenderTileCache<POIRenderTile>* warmTiles_;
  const StyleCollection* style_;
  int32_t zoom_;
  MercatorBox viewBox_;
};
