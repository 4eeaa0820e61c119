// Tile bodies from outside through a frame's label jobs. The input is split into a POI tile
// body and a road tile body (a little-endian 32-bit length of the POI body, the POI body,
// then the road body); each goes through its decoder and its render tile's build with the
// day style, and the two tiles, as the only visible ones, are laid out at zooms 13 and 17 (at
// 17 once more after a pan) over the middle of their data by the jobs a flat frame posts: the
// stable and the clustered POI passes (the curved names inside the clustered one) and the
// street badges, with the DejaVu faces and no GL context, so the glyph batches fill and
// nothing uploads. Properties: no sanitizer report, every run ends, and no two boxes of
// different placed labels collide.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/RotatedRectBounds.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/base/threads/ThreadWorker.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/render/frame/FrameSetupGeometry.h"
#include "shared/vxcc/render/labels/LabelPassContext.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/camera/ViewAreas.h"
#include "shared/vxcc/render/camera/VisibleTiles.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/GLDriverInfo.h"
#include "shared/vxcc/style/gl/MatrixStack.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/render/labels/LabelPassParts.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr float kDensity = 2.0f;
constexpr float kCloseZoom = 17.0f;
constexpr uint32_t kTileKey = 1;
constexpr int32_t kTileId = 1;
constexpr std::size_t kAttributeCount = 4096;
constexpr std::size_t kCacheBytes = 64u << 20;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "label jobs property broken: %s\n", what);
  std::abort();
}

// The atlas side without asking a driver: there is no context.
class NoContextDriver : public GLDriverInfo {
 public:
  int maxTextureSize() const override { return 2048; }
};

// Road texts by id: names and references such as tiles carry, and the hostile ones (empty,
// 401, 402 and 1,023 bytes, broken UTF-8).
bool roadText(uint32_t id, std::string& text) {
  static const char* const kTexts[] = {"Boulevard Princesse Charlotte",
                                       "Avenue de la Costa",
                                       "A8",
                                       "M6007",
                                       "D6098",
                                       "A8;N7",
                                       "Strada Statale 36",
                                       "Rue Grimaldi",
                                       "Quai Albert Ier",
                                       "Şoseaua Nordului",
                                       "Gran Vía",
                                       "North Main Street",
                                       "Bahnhofstrasse",
                                       "St Devote",
                                       "(Tunnel)"};
  constexpr std::size_t kNamed = sizeof(kTexts) / sizeof(kTexts[0]);
  switch (id % (kNamed + 6)) {
    case kNamed:
      return false;
    case kNamed + 1:
      text.clear();
      return true;
    case kNamed + 2:
      text.assign(401, 'W');
      return true;
    case kNamed + 3:
      text.assign(402, 'w');
      return true;
    case kNamed + 4:
      text.assign(1023, 'm');
      return true;
    case kNamed + 5:
      text = "Rue \xC3\x28 \xE2\x82 \xF0\x9F\x98";
      return true;
    default:
      text = kTexts[id % (kNamed + 6)];
      return true;
  }
}

// Attributes over the day style's road codes at zoom 17 with every flag the builds read.
std::vector<uint8_t> makeAttributes(const StyleContent& content) {
  std::vector<int32_t> codes = content.roadCodes[17];
  if (codes.empty()) {
    codes.push_back(13);
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(kAttributeCount * 8);
  for (std::size_t i = 0; i < kAttributeCount; ++i) {
    uint16_t flags = 0;
    flags |= i % 3 == 0 ? 0x1 : 0;
    flags |= i % 7 == 0 ? 0x10 : 0;
    flags |= i % 5 == 0 ? 0x1000 : 0;
    const auto flagByte = static_cast<uint8_t>((i * 37) & 0xF8);
    const auto code = static_cast<uint16_t>(codes[i % codes.size()] & 0x1FF);
    const uint8_t record[8] = {
        static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8), 0, flagByte,
        static_cast<uint8_t>(code),  static_cast<uint8_t>(code >> 8),  0, 0};
    bytes.insert(bytes.end(), record, record + 8);
  }
  return bytes;
}

struct SplitInput {
  std::vector<uint8_t> poi;
  std::vector<uint8_t> road;
};

SplitInput split(const uint8_t* data, std::size_t size) {
  SplitInput parts;
  if (size < 4) {
    return parts;
  }
  const uint32_t declared = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                            static_cast<uint32_t>(data[2]) << 16 |
                            static_cast<uint32_t>(data[3]) << 24;
  const std::size_t poiSize = std::min<std::size_t>(declared, size - 4);
  parts.poi.assign(data + 4, data + 4 + poiSize);
  parts.road.assign(data + 4 + poiSize, data + size);
  return parts;
}

// Everything the label passes reach of a renderer, owned here: the day style, its fonts on
// DejaVu, the two caches holding the input's tiles, and the frame's lists and set-up.
struct Rig {
  StyleCollection style;
  StyleCollectionSlot slot{nullptr};
  std::unique_ptr<TileRenderBuilder> builder;
  std::vector<uint8_t> attributes;
  NoContextDriver driver;
  LabelFontMap fonts;
  ClusterLayer clusterLayer{nullptr, &slot};
  LabelPassParts parts{kCacheBytes};
  std::unique_ptr<LabelPassContext> context;
  ThreadWorker worker{1};

  Rig() {
    const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
    style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
    if (!style.load()) {
      fail("the day style did not load");
    }
    slot.store(&style);
    const std::shared_ptr<const StyleContent> content = style.snapshot();
    attributes = makeAttributes(*content);
    builder = std::make_unique<TileRenderBuilder>(&slot, nullptr);
    builder->streetSigns = true;
    builder->roadData.attributes = [this](std::size_t) {
      return RoadAttributeTable{attributes.data(), attributes.size() / 8};
    };
    builder->roadData.readText = [](std::size_t, uint32_t id, std::string& text, bool& missing) {
      missing = false;
      return roadText(id, text);
    };
    // Every font of the style, from the DejaVu faces the kit ships.
    for (const auto& [id, styleFont] : content->fonts) {
      if (!styleFont.defined) {
        continue;
      }
      std::vector<std::string> files;
      for (const std::string& name : styleFont.fileNames) {
        files.push_back(std::string(YPK_BUILT_STYLES) + "Common/" + name);
      }
      fonts.emplace(styleFont.id,
                    std::make_unique<TextureFont>(std::move(files), styleFont.halo, kDensity,
                                                  styleFont.id, styleFont.size, 1, driver));
    }
    clusterLayer.addInitialLayer(kDensity);
    context = std::make_unique<LabelPassContext>(
        parts.context(slot, fonts, clusterLayer, nullptr, *builder));
  }
};

Rig& rig() {
  static Rig instance;
  return instance;
}

// The flat view of the frame over the middle of the data, as the renderer's set-up makes it.
VXViewState frameView(double centreX, double centreY, float zoom) {
  VXViewState view;
  view.viewportWidth = kWidth;
  view.viewportHeight = kHeight;
  view.density = kDensity;
  view.screenScale = kDensity;
  view.centerX = centreX;
  view.centerY = centreY;
  view.applyZoom(zoom);
  view.updateFrustum(false);
  computeViewAreas(view, false);
  return view;
}

Matrix4 flatProjection() {
  MatrixStack stack;
  stack.matrixMode(kMatrixProjection);
  stack.ortho(-kWidth / 2.0f, kWidth / 2.0f, kHeight / 2.0f, -kHeight / 2.0f, -1.0f, 1.0f);
  return stack.top(kMatrixProjection);
}

// The middle of what decoded: both boxes' overlap, else the one box there is.
bool dataCentre(const POITile* poi, const RoadTile* road, double& x, double& y) {
  TileBox box;
  if (poi != nullptr && road != nullptr && poi->box.meets(road->box)) {
    box = {std::max(poi->box.x0, road->box.x0), std::max(poi->box.y0, road->box.y0),
           std::min(poi->box.x1, road->box.x1), std::min(poi->box.y1, road->box.y1)};
  } else if (poi != nullptr) {
    box = poi->box;
  } else if (road != nullptr) {
    box = road->box;
  } else {
    return false;
  }
  x = (static_cast<double>(box.x0) + box.x1) / 2.0;
  y = (static_cast<double>(box.y0) + box.y1) / 2.0;
  return true;
}

// One placed label's boxes: each kept at the smallest size its placement tested, so that two
// of them colliding means the placements collided.
struct PlacedLabel {
  std::vector<LabelBox> boxes;
  // The owner pair of a name and its icon: names of one anchor may overlap by design.
  uint32_t ownerA = 0;
  uint32_t ownerB = 0;
};

void addBox(PlacedLabel& label, const LabelBox& box) {
  if (box.bounds.valid()) {
    label.boxes.push_back(box);
  }
}

// The retained names with their icons, the copies of the names along roads (their segments
// one unit thick, from the whole-unit points the fitting used) and the road badges of the
// frame's current list (their plates at the size of a kept plate) when `badges` is set.
std::vector<PlacedLabel> placedLabels(MapLabelPasses& passes, const RoadRenderTile* road,
                                      const VXViewState& view, bool badges) {
  std::vector<PlacedLabel> labels;
  for (const MapLabel& name : passes.retainedLabels()) {
    PlacedLabel& label = labels.emplace_back();
    label.ownerA = name.textBox.ownerA | name.iconBox.ownerA;
    label.ownerB = name.textBox.ownerB | name.iconBox.ownerB;
    addBox(label, name.textBox);
    addBox(label, name.iconBox);
  }
  if (road != nullptr) {
    for (const auto& [code, list] : road->curvedTextLists) {
      for (const auto& text : list) {
        for (const PathPlacement& copy : text->placements) {
          // Copies of names this frame did not lay out again stand where an earlier view put
          // them.
          if (!copy.placed || copy.centerX != view.centerX || copy.centerY != view.centerY) {
            continue;
          }
          PlacedLabel& label = labels.emplace_back();
          for (std::size_t k = 1; k < copy.points.size(); ++k) {
            const float x1 = std::trunc(copy.points[k - 1].x);
            const float y1 = std::trunc(copy.points[k - 1].y);
            const float x2 = std::trunc(copy.points[k].x);
            const float y2 = std::trunc(copy.points[k].y);
            if (x1 == x2 && y1 == y2) {
              continue;
            }
            LabelBox box;
            LabelBox::initFromSegment(box, x1, y1, x2, y2, 1.0f);
            addBox(label, box);
          }
        }
      }
    }
  }
  if (!badges) {
    return labels;
  }
  for (const BadgeText& badge : passes.badges().current()) {
    const BadgeText::ShieldSize size = badge.shieldSize(view);
    for (const vec2<int32_t>& point : badge.placedPoints) {
      PlacedLabel& label = labels.emplace_back();
      LabelBox box;
      rotatedRectBounds(box, static_cast<float>(point.x - view.centerX),
                        static_cast<float>(point.y - view.centerY), size.mercatorWidth,
                        size.mercatorHeight, view.angleSin, view.angleCos);
      addBox(label, box);
    }
  }
  return labels;
}

void checkNoCollisions(const std::vector<PlacedLabel>& labels) {
  for (std::size_t i = 0; i < labels.size(); ++i) {
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      const PlacedLabel& a = labels[i];
      const PlacedLabel& b = labels[j];
      if ((a.ownerA != 0 || a.ownerB != 0) && a.ownerA == b.ownerA && a.ownerB == b.ownerB) {
        continue;
      }
      for (const LabelBox& first : a.boxes) {
        for (const LabelBox& second : b.boxes) {
          if (labelBoxesCollide(first, second)) {
            fail("two placed labels collide");
          }
        }
      }
    }
  }
}

// One flat frame's label jobs over the two tiles, as the renderer posts them, and the join.
// Badges kept from an earlier frame fade out where they now collide, so only a first frame's
// badges take part in the check.
void runFrame(Rig& r, MapLabelPasses& passes, const VXViewState& view, bool firstFrame) {
  r.parts.frameSetup.viewQuad = viewQuadrilateral(view, false);
  r.parts.frameSetup.labelStep = labelStepVector(view.visibleAreas[0], view.angle);
  LabelRTree::clear(&r.parts.labelIndex);
  passes.beginMapPass(view, flatProjection(), false, false);
  passes.postJobs(r.worker, false);
  r.worker.waitUntilDrained();
  const auto road = r.parts.roadTiles.get(kTileKey, false);
  checkNoCollisions(placedLabels(passes, road.get(), view, firstFrame));
  passes.endMapPass();
}

// The input's tiles built for the view's zoom into the caches, as the tile pass leaves them.
void buildTiles(Rig& r, const VXViewState& view, const std::shared_ptr<POITile>& poi,
                const std::shared_ptr<RoadTile>& road) {
  r.parts.visiblePlaces.clear();
  r.parts.visibleRoads.clear();
  r.parts.poiTiles.erase(kTileKey);
  r.parts.roadTiles.erase(kTileKey);
  if (poi != nullptr) {
    auto tile = std::make_shared<POIRenderTile>();
    tile->build(*poi, *r.builder, view);
    r.parts.poiTiles.put(kTileKey, tile);
    r.parts.visiblePlaces.append(kTileId, {poi->box.x0, poi->box.y0, poi->box.x1, poi->box.y1}, 0);
  }
  if (road != nullptr) {
    auto tile = std::make_shared<RoadRenderTile>();
    tile->build(0, road, *r.builder, view);
    r.parts.roadTiles.put(kTileKey, tile);
    r.parts.visibleRoads.append(kTileId, {road->box.x0, road->box.y0, road->box.x1, road->box.y1},
                                0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rig();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Rig& r = rig();
  SplitInput parts = split(data, size);
  std::shared_ptr<POITile> poi = std::make_shared<POITile>();
  {
    MemoryStream stream(parts.poi.data(), parts.poi.size());
    if (parts.poi.empty() || !poi->decode(stream, kTileId, 0)) {
      poi.reset();
    }
  }
  std::shared_ptr<RoadTile> road = std::make_shared<RoadTile>();
  {
    MemoryStream stream(parts.road.data(), parts.road.size());
    if (parts.road.empty() ||
        !road->decode(stream, kTileId, RoadTileDecodeOptions::kElementBoxes) ||
        !road->bindAttributes({r.attributes.data(), r.attributes.size() / 8})) {
      road.reset();
    }
  }
  double centreX = 0.0;
  double centreY = 0.0;
  if (!dataCentre(poi.get(), road.get(), centreX, centreY)) {
    return 0;
  }
  for (const float zoom : {13.0f, kCloseZoom}) {
    // Label state of its own for each zoom. At the closer zoom a second frame, panned by 15
    // points, lays the kept names, copies and badges out again.
    MapLabelPasses passes(*r.context);
    const VXViewState view = frameView(centreX, centreY, zoom);
    buildTiles(r, view, poi, road);
    runFrame(r, passes, view, true);
    if (zoom == kCloseZoom) {
      runFrame(r, passes, frameView(centreX + 15.0 / view.scale, centreY, zoom), false);
    }
  }
  return 0;
}
