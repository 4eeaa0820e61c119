/*
 * Finds the map's own place nearest a Mercator point among slot 0's POI tiles. Each search is
 * built with the view's zoom truncated to an integer and with the view's box. The two public
 * finders differ only in the tile query box and the distance limit, and both run through search.
 * search walks the tile ids the index tree returns, takes each tile from the renderer's cache or
 * else from map access, and scans the categories the style shows at that zoom. fill then copies
 * the winning record into the caller's result.
 */
#include "shared/vxcc/overlays/places/MapPlaceSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/text/LabelLanguages.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

namespace {

// Map slot 0 names the index tree, the tile fetch and the renderer cache key alike.
constexpr std::size_t kSlot = 0;
// Downloads asked for by a tap wait with the renderer's: the tap is on the map it draws.
constexpr uint8_t kRendererComponent = 1;
// The renderer caches a slot's POI tile under tile id << 3 | slot.
constexpr unsigned kSlotBits = 3;
// The farthest a place may lie before anything is nearer, as the search has always started.
constexpr double kFarthest = 2147483647.0;

// House numbers, entrances and the like: shown, never answered.
constexpr std::array<uint16_t, 8> kNeverAnswered{313, 382, 383, 393, 413, 415, 416, 417};
// Places that may carry travel-guide articles.
constexpr std::array<uint16_t, 8> kWithArticles{69, 82, 120, 193, 197, 211, 223, 418};

template <std::size_t N>
bool listed(const std::array<uint16_t, N>& codes, uint16_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Bounds count as inside on all four sides.
bool inside(const MercatorBox& box, int32_t x, int32_t y) {
  return x >= box.minX && x <= box.maxX && y >= box.minY && y <= box.maxY;
}

// The box of half-size h around the point, saturating at the world's integer range.
TileBox boxAround(double x, double y, int32_t halfSize) {
  // The integer half-size widens the double point before truncation, so x = 100.4 with half-size
  // 15 gives 85.4 and 115.4, each then truncated.
  return {saturatingTruncate(x - halfSize), saturatingTruncate(y - halfSize),
          saturatingTruncate(x + halfSize), saturatingTruncate(y + halfSize)};
}

}  // namespace

// Any zoom other than 15 to 18 takes the default. At zoom 15 the limit of 75 exceeds the half-size
// of 30, so a place beyond the queried box still counts if its tile was returned and it lies in
// the view box.
MapPlaceSearch::Reach MapPlaceSearch::reachAt(int32_t zoom) {
  switch (zoom) {
    case 15:
      return {30, 75.0};
    case 16:
      return {25, 25.0};
    case 17:
      return {15, 15.0};
    case 18:
      return {15, 10.0};
    default:
      return {15, 100.0};
  }
}

// A view zoom of 16.7 becomes 16 here, so findMapPOINear uses half-size 25 and limit 25.
MapPlaceSearch::MapPlaceSearch(MapAccess& access, RenderTileCache<POIRenderTile>* warmTiles,
                               const StyleCollection* style, const VXViewState& view,
                               const MercatorBox& viewBox)
    : access_(access),
      warmTiles_(warmTiles),
      style_(style),
      zoom_(saturatingTruncate(view.zoom)),
      viewBox_(viewBox) {}

bool MapPlaceSearch::findMapPOIInView(double x, double y, VXMapPOIInfo& out) {
  // The infinite limit is still capped by kFarthest, because search only accepts distances below
  // it.
  return search({viewBox_.minX, viewBox_.minY, viewBox_.maxX, viewBox_.maxY}, x, y,
                std::numeric_limits<double>::infinity(), out);
}

bool MapPlaceSearch::findMapPOINear(double x, double y, VXMapPOIInfo& out) {
  const Reach reach = reachAt(zoom_);
  return search(boxAround(x, y, reach.halfSize), x, y, reach.limit, out);
}

std::shared_ptr<const POITile> MapPlaceSearch::tileOf(uint32_t tileId) {
  if (warmTiles_ != nullptr) {
    // The cache lock is held just long enough to copy the shared pointer, and the returned pointer
    // keeps the tile alive after it is released.
    if (const auto built = warmTiles_->get(tileId << kSlotBits | kSlot, false)) {
      std::lock_guard guard(built->lock);
      if (built->tile != nullptr) {
        return built->tile;
      }
    }
  }
  return access_.getPOITile(kSlot, tileId, kRendererComponent, 0);
}

bool MapPlaceSearch::search(const TileBox& tileQuery, double x, double y, double limit,
                            VXMapPOIInfo& out) {
  const std::shared_ptr<const StyleContent> content =
      style_ != nullptr ? style_->snapshot() : nullptr;
  // Without a style snapshot, with a zoom outside the style's table, or with an inverted view box,
  // nothing is searched.
  if (content == nullptr || zoom_ < 0 || zoom_ >= StyleContent::kZoomCount ||
      viewBox_.minX > viewBox_.maxX || viewBox_.minY > viewBox_.maxY) {
    return false;
  }
  const std::vector<int32_t>& shown = content->poiCodes[static_cast<std::size_t>(zoom_)];
  const TileIndexTree& tree = access_.getPoisTree(kSlot);
  std::vector<uint32_t> tileIds;
  tree.queryMode1(tileQuery, zoom_, tileIds);

  double nearest = kFarthest;
  std::shared_ptr<const POITile> nearestTile;
  std::size_t nearestIndex = 0;
  for (const uint32_t tileId : tileIds) {
    const std::shared_ptr<const POITile> tile = tileOf(tileId);
    if (tile == nullptr) {
      continue;
    }
    // Codes are scanned from the end of the style's list. Because the comparison below is strict,
    // a tie goes to the place met first: the earlier tile, then the later code in the list.
    for (auto code = shown.rbegin(); code != shown.rend(); ++code) {
      const auto category = static_cast<uint16_t>(*code);
      if (listed(kNeverAnswered, category)) {
        continue;
      }
      const auto range = tile->categoryIndex.find(category);
      if (range == tile->categoryIndex.end()) {
        continue;
      }
      // The end is clamped to the tile's record count, so a category range running past the tile
      // is cut short.
      const std::size_t end = std::min<std::size_t>(
          tile->pois.size(), static_cast<std::size_t>(range->second.first) + range->second.count);
      for (std::size_t index = range->second.first; index < end; ++index) {
        const POIRecord& poi = tile->pois[index];
        // Places are filtered by the view box, not by the query box.
        if (!inside(viewBox_, poi.x, poi.y)) {
          continue;
        }
        const double distance = std::hypot(poi.x - x, poi.y - y);
        if (distance < nearest && distance <= limit) {
          nearest = distance;
          nearestTile = tile;
          nearestIndex = index;
        }
      }
    }
  }
  if (nearestTile == nullptr) {
    return false;
  }
  fill(*nearestTile, nearestIndex, out);
  return true;
}

// Position, category and name are always overwritten. For a category without articles, only
// hasArticles and the flags are reset, and the article texts stay as the caller had them.
void MapPlaceSearch::fill(const POITile& tile, std::size_t index, VXMapPOIInfo& out) {
  const POIRecord& poi = tile.pois[index];
  const vec2<double> gps = mercatorToGPS(poi.x, poi.y);
  out.longitude = gps.x;
  out.latitude = gps.y;
  out.categoryCode = poi.category;
  out.mercatorX = poi.x;
  out.mercatorY = poi.y;
  composeBilingualLabel(out.name, poi.name);
  if (!listed(kWithArticles, poi.category)) {
    out.hasArticles = false;
    out.wikiArticles.flags = 0;
    return;
  }
  // The tile keeps a place's texts in the article record's order.
  const auto texts = tile.extraTexts.find(static_cast<uint16_t>(index));
  // A place with no text record gets a default record, yet it is still marked as having articles.
  const POIExtraTexts record = texts != tile.extraTexts.end() ? texts->second : POIExtraTexts{};
  out.hasArticles = true;
  out.wikiArticles.flags = record.flags;
  out.wikiArticles.english = record.texts[0];
  out.wikiArticles.german = record.texts[1];
  out.wikiArticles.french = record.texts[2];
  out.wikiArticles.italian = record.texts[3];
  out.wikiArticles.spanish = record.texts[4];
}
