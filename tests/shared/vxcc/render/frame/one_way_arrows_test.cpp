// One-way arrow placement and items without GL: which records get arrows in tile and list
// mode, the items and strides of a queue, placed arrows never overlapping, and bad input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "shared/vxcc/items/pipeline/TextureRectItem.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/render/frame/OneWayArrows.h"
#include "shared/vxcc/style/VXStyle.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Codes 13 and 17 are in kRoadCodes, so their records may get arrows; 21 is not, so its records
// must stay without them.
constexpr uint16_t kPlainCode = 13;
constexpr uint16_t kOtherCode = 17;
constexpr uint16_t kUnlistedCode = 21;
// The density slot that icon() fills and that every place() call reads the icon size from.
constexpr int32_t kIconDensity = 1;
const std::vector<int32_t> kRoadCodes{kPlainCode, kOtherCode, 9};

// The icon has a size only in the kIconDensity slot; the item test reads back texture name 5 and
// these texture coordinates.
std::shared_ptr<IconStyle> icon(int32_t width, int32_t height) {
  auto texture = std::make_shared<IconStyle>();
  texture->id = 70;
  texture->widths[kIconDensity] = width;
  texture->heights[kIconDensity] = height;
  texture->texture.name = 5;
  texture->textureCoordinates = {0.25f, 0.5f, 0.0f, 0.5f};
  return texture;
}

// Only the point style's icon and fill colour are set; the colour tells back items from front
// items.
VXStyle arrowStyle(std::shared_ptr<IconStyle> texture, GLColor colour) {
  VXStyle style;
  style.point.iconTexture = std::move(texture);
  style.point.fillColor.value = colour;
  return style;
}

// Scale 1: Mercator units are pixels. The first area spans ±10,000 around the origin.
VXViewState view() {
  VXViewState v;
  v.zoom = 17.0f;
  v.scale = 1.0f;
  v.density = 1.0f;
  v.visibleAreas[0] = MercatorBox{-10000, -10000, 10000, 10000};
  return v;
}

// The record's box grows to cover each point, and level picks which of the tile's arrowQueues
// receives its arrows.
OneWayArrowRecord record(std::vector<vec2<int32_t>> points, int32_t level = 0) {
  OneWayArrowRecord r;
  r.level = level;
  for (const auto& p : points) {
    r.box.add(p);
  }
  r.points = std::move(points);
  return r;
}

std::shared_ptr<RoadRenderTile> tileAt(int32_t x, int32_t y) {
  auto tile = std::make_shared<RoadRenderTile>();
  tile->originX = x;
  tile->originY = y;
  return tile;
}

// Counts floats in one level's queue for a code, or 0 when place() made no queue there; each arrow
// takes 24 floats, which is six vertices of four floats.
std::size_t vertexFloats(RoadRenderTile& tile, int level, uint16_t code) {
  RenderQueue* queue = tile.arrowQueues[static_cast<std::size_t>(level)].find(code);
  return queue != nullptr ? queue->vertices.size() : 0;
}

// An arrow's rectangle from its six strip vertices: back and front, each on both sides.
using Quad = std::array<vec2<double>, 4>;

std::vector<Quad> quadsOf(const std::vector<float>& vertices, vec2<int32_t> origin) {
  std::vector<Quad> quads;
  // Steps through one arrow (24 floats) at a time and ignores a trailing partial arrow; positions
  // are relative to the origin, which is added back so arrows from different tiles can be
  // compared.
  for (std::size_t at = 0; at + 24 <= vertices.size(); at += 24) {
    const auto corner = [&](std::size_t vertex) {
      return vec2<double>(vertices[at + vertex * 4] + origin.x,
                          vertices[at + vertex * 4 + 1] + origin.y);
    };
    // Vertices 0, 3, 4 and 2, in this order, go round the rectangle, because quadsOverlap treats
    // each pair of neighbouring entries as an edge.
    quads.push_back({corner(0), corner(3), corner(4), corner(2)});
  }
  return quads;
}

// Two convex quads overlap unless an edge normal of either separates them by more than a
// rounding margin (touching boxes are allowed).
bool quadsOverlap(const Quad& a, const Quad& b) {
  // A separating axis test: each edge's normal is an axis onto which both quads are projected.
  for (const Quad* shape : {&a, &b}) {
    for (std::size_t i = 0; i < 4; ++i) {
      const vec2<double>& p = (*shape)[i];
      const vec2<double>& q = (*shape)[(i + 1) % 4];
      const vec2<double> normal(q.y - p.y, p.x - q.x);
      const double length = std::hypot(normal.x, normal.y);
      // A zero-length edge gives no axis.
      if (length == 0.0) {
        continue;
      }
      double minA = std::numeric_limits<double>::max(), maxA = -minA;
      double minB = minA, maxB = -minA;
      for (const auto& c : a) {
        const double d = (c.x * normal.x + c.y * normal.y) / length;
        minA = std::min(minA, d);
        maxA = std::max(maxA, d);
      }
      for (const auto& c : b) {
        const double d = (c.x * normal.x + c.y * normal.y) / length;
        minB = std::min(minB, d);
        maxB = std::max(maxB, d);
      }
      // Intervals that meet, or overlap by at most 0.01, count as apart; for example, A ending at
      // 1 and B starting at 0.995 gives 1 <= 1.005, so the quads do not overlap.
      if (maxA <= minB + 0.01 || maxB <= minA + 0.01) {
        return false;
      }
    }
  }
  return true;
}

TEST(OneWayArrowsTest, ArrowItemsShareTheQueuesVerticesWithTheSecondStyleInFront) {
  const VXStyle first = arrowStyle(icon(32, 16), GLColor{1.0f, 0.0f, 0.0f, 1.0f});
  const VXStyle second = arrowStyle(icon(32, 16), GLColor{0.0f, 0.0f, 1.0f, 1.0f});
  const struct {
    const VXStyle* second;
    std::size_t floats;
    std::size_t frontItems;
    int32_t count;
  } cases[] = {
      {&second, 48, 1, 12}, {nullptr, 48, 0, 12}, {&second, 50, 1, 12}, {nullptr, 0, 0, 0}};
  // 48 floats are two arrows, or 12 vertices of four floats. 50 floats hold the same 12 whole
  // vertices plus two stray floats. A null second style gives no front item, and no vertices gives
  // no items at all and leaves the queue clean.
  for (const auto& c : cases) {
    RenderQueue queue;
    queue.vertices.assign(c.floats, 1.0f);
    OneWayArrows::addArrowItems(first, c.second, queue);
    SCOPED_TRACE(c.floats);
    if (c.floats == 0) {
      EXPECT_TRUE(queue.pendingBackItems.empty());
      EXPECT_EQ(queue.dirty, 0);
      continue;
    }
    ASSERT_EQ(queue.pendingBackItems.size(), 1u);
    ASSERT_EQ(queue.pendingFrontItems.size(), c.frontItems);
    // dirty is set once items are pending.
    EXPECT_EQ(queue.dirty, 1);
    std::vector<PipelineItem*> items{queue.pendingBackItems[0].get()};
    if (c.frontItems == 1) {
      items.push_back(queue.pendingFrontItems[0].get());
      // The second style's blue is the front item, and the first style's red is the back item.
      EXPECT_EQ(items[1]->colour.b, 1.0f);
    }
    EXPECT_EQ(items[0]->colour.r, 1.0f);
    for (PipelineItem* item : items) {
      EXPECT_EQ(item->primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
      // 16 bytes per vertex, which is four floats: the position comes first and the texture
      // coordinates start at byte 8.
      EXPECT_EQ(item->stride, 16);
      EXPECT_EQ(item->texCoordOffset, 8u);
      EXPECT_TRUE(item->textured);
      // The texture name and the rectangle come from the icon built by icon().
      EXPECT_EQ(item->texture, 5u);
      EXPECT_EQ(item->firstVertex, 0);
      // A partial vertex at the end is left out.
      EXPECT_EQ(item->count, c.count);
      const auto* cell = dynamic_cast<TextureRectItem*>(item);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->textureRect, (std::array<float, 4>{0.25f, 0.5f, 0.0f, 0.5f}));
    }
  }
}

TEST(OneWayArrowsTest, TileModeFillsTheLevelQueuesOfListedCodesInTheView) {
  const VXStyle arrow = arrowStyle(icon(32, 16), GLColor{});
  const VXStyle second = arrowStyle(icon(32, 16), GLColor{});
  auto tile = tileAt(-1000, -1000);
  const std::vector<vec2<int32_t>> line{{0, 0}, {2000, 0}};
  // Two kPlainCode roads on levels 0 and 2; code 9 is listed and kUnlistedCode is not.
  tile->arrowRecordLists[kPlainCode] = {record(line), record({{0, 500}, {2000, 500}}, 2)};
  tile->arrowRecordLists[9] = {record({{0, 1000}, {2000, 1000}})};
  tile->arrowRecordLists[kUnlistedCode] = {record({{0, 1500}, {2000, 1500}})};
  // Outside the first area, too short, empty, an inverted box, points far off the origin.
  OneWayArrowRecord inverted = record({{0, 1800}, {2000, 1800}});
  // Swapping minimum and maximum inverts the box.
  std::swap(inverted.box.minimum, inverted.box.maximum);
  OneWayArrowRecord far = record({{INT32_MIN, 1900}, {INT32_MAX, 1900}});
  // The box stays small and inside the view, while the points span the whole int32 range.
  far.box = ItemBox(-5000, 1900, 5000, 1900);
  tile->arrowRecordLists[kOtherCode] = {record({{20000, 20000}, {24000, 20000}}),
                                        record({{10, 10}}), record({}), inverted, far};
  OneWayArrows arrows;
  // A null entry is passed in the tile list too; true selects tile mode, which writes into the
  // tiles' own level queues.
  arrows.place({tile, nullptr}, kRoadCodes, view(), arrow, &second, kIconDensity, true);

  // 2,000 units at 32 + 100 per arrow: 15 along each of the two first roads.
  EXPECT_EQ(vertexFloats(*tile, 0, kPlainCode), 15u * 24u);
  EXPECT_EQ(vertexFloats(*tile, 2, kPlainCode), 15u * 24u);
  // Nothing was recorded on level 1.
  EXPECT_EQ(vertexFloats(*tile, 1, kPlainCode), 0u);
  for (int level = 0; level < 3; ++level) {
    EXPECT_EQ(vertexFloats(*tile, level, 9), 0u);
    EXPECT_EQ(vertexFloats(*tile, level, kUnlistedCode), 0u);
  }
  // The far line's points saturate into one segment far too long for a road: no arrows.
  EXPECT_EQ(vertexFloats(*tile, 0, kOtherCode), 0u);
  // 15 + 15 from the two kPlainCode roads, with none from any other record.
  EXPECT_EQ(arrows.placedArrows(), 30u);
  RenderQueue& plain = *tile->arrowQueues[0].find(kPlainCode);
  // One back item for the arrow style, and one front item because a second style was given.
  EXPECT_EQ(plain.pendingBackItems.size(), 1u);
  EXPECT_EQ(plain.pendingFrontItems.size(), 1u);
  EXPECT_TRUE(arrows.nodes().empty());
  EXPECT_TRUE(arrows.origins().empty());

  // A second placement empties the queues first.
  arrows.place({tile}, kRoadCodes, view(), arrow, nullptr, kIconDensity, true);
  // The count is the same as before, not doubled, and the front item is gone because no second
  // style was given.
  EXPECT_EQ(vertexFloats(*tile, 0, kPlainCode), 15u * 24u);
  EXPECT_EQ(plain.pendingFrontItems.size(), 0u);
}

TEST(OneWayArrowsTest, ListModeKeepsOneQueuePerTileWithArrowsAndItsOrigin) {
  const VXStyle arrow = arrowStyle(icon(32, 16), GLColor{});
  auto empty = tileAt(0, 0);
  auto filled = tileAt(4096, -4096);
  filled->arrowRecordLists[kPlainCode] = {record({{4096, -4000}, {6096, -4000}})};
  // Arrows from a tile-mode placement must not stay drawn.
  OneWayArrows arrows;
  // Tile mode runs first, so the list-mode call below has to clear these queue vertices.
  arrows.place({filled}, kRoadCodes, view(), arrow, nullptr, kIconDensity, true);
  ASSERT_GT(vertexFloats(*filled, 0, kPlainCode), 0u);

  // In list mode the empty tile gets no node, and the filled tile gets a single node stored with
  // that tile's origin.
  arrows.place({empty, filled}, kRoadCodes, view(), arrow, nullptr, kIconDensity, false);
  ASSERT_EQ(arrows.nodes().size(), 1u);
  ASSERT_EQ(arrows.origins().size(), 1u);
  EXPECT_EQ(arrows.origins()[0], (vec2<int32_t>{4096, -4096}));
  // The 2,000-unit road gives the same 15 arrows as in tile mode.
  EXPECT_EQ(arrows.nodes()[0]->vertices.size(), 15u * 24u);
  EXPECT_EQ(arrows.placedArrows(), 15u);
  EXPECT_EQ(vertexFloats(*filled, 0, kPlainCode), 0u);
  // The emptied tile queue is marked dirty as well.
  EXPECT_EQ(filled->arrowQueues[0].find(kPlainCode)->dirty, 1);
}

TEST(OneWayArrowsTest, NoTwoPlacedArrowsOverlapAcrossRoadsAndTiles) {
  const VXStyle arrow = arrowStyle(icon(32, 16), GLColor{});
  // A crossing, two roads closer than an arrow is wide, and a diagonal through the next tile.
  auto west = tileAt(-2000, -2000);
  auto east = tileAt(0, -2000);
  // The first two roads cross at the origin; the third runs 6 units from the first, which is less
  // than the 16-unit icon height.
  west->arrowRecordLists[kPlainCode] = {record({{-1500, 0}, {1500, 0}}),
                                        record({{0, -1500}, {0, 1500}}),
                                        record({{-1500, 6}, {1500, 6}})};
  // The two diagonals cross each other, on levels 0 and 2.
  east->arrowRecordLists[kOtherCode] = {record({{-1000, -1000}, {1000, 1000}}),
                                        record({{1000, -1000}, {-1000, 1000}}, 2)};
  for (const bool tileMode : {true, false}) {
    OneWayArrows arrows;
    arrows.place({west, east}, kRoadCodes, view(), arrow, nullptr, kIconDensity, tileMode);
    std::vector<Quad> quads;
    const auto collect = [&quads](const std::vector<float>& vertices, vec2<int32_t> origin) {
      const std::vector<Quad> more = quadsOf(vertices, origin);
      quads.insert(quads.end(), more.begin(), more.end());
    };
    if (tileMode) {
      for (const auto& tile : {west, east}) {
        for (auto& level : tile->arrowQueues) {
          for (const auto& entry : level.queues()) {
            collect(entry.second->vertices, {tile->originX, tile->originY});
          }
        }
      }
    } else {
      for (std::size_t i = 0; i < arrows.nodes().size(); ++i) {
        collect(arrows.nodes()[i]->vertices, arrows.origins()[i]);
      }
    }
    // Every placed arrow appears once among the collected quads, so the pairwise test below covers
    // all of them in both modes.
    ASSERT_EQ(quads.size(), arrows.placedArrows());
    EXPECT_GT(quads.size(), 40u);
    for (std::size_t i = 0; i < quads.size(); ++i) {
      for (std::size_t j = i + 1; j < quads.size(); ++j) {
        EXPECT_FALSE(quadsOverlap(quads[i], quads[j]))
            << i << " " << j << " tile mode " << tileMode;
      }
    }
  }
}

// Zero width, zero height, no icon, a NaN scale and a zero scale each leave the count at 0 and the
// queue empty, on a 2,000-unit road that otherwise gets 15 arrows.
TEST(OneWayArrowsTest, AnIconWithoutSizeOrAViewWithoutScalePlacesNothing) {
  const struct {
    std::shared_ptr<IconStyle> icon;
    float scale;
  } cases[] = {{icon(0, 0), 1.0f},
               {icon(32, 0), 1.0f},
               {nullptr, 1.0f},
               {icon(32, 16), std::numeric_limits<float>::quiet_NaN()},
               {icon(32, 16), 0.0f}};
  for (const auto& c : cases) {
    auto tile = tileAt(0, 0);
    tile->arrowRecordLists[kPlainCode] = {record({{0, 0}, {2000, 0}})};
    VXViewState v = view();
    // Only the scale differs from the shared view.
    v.scale = c.scale;
    OneWayArrows arrows;
    arrows.place({tile}, kRoadCodes, v, arrowStyle(c.icon, GLColor{}), nullptr, kIconDensity, true);
    EXPECT_EQ(arrows.placedArrows(), 0u);
    EXPECT_EQ(vertexFloats(*tile, 0, kPlainCode), 0u);
  }
}

}  // namespace
