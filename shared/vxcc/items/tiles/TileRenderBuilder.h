#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/pipeline/PipelineItemRecipe.h"
#include "shared/vxcc/items/tiles/RoadDataSource.h"
#include "shared/vxcc/items/tiles/RoadElementChain.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/style/VXStyle.h"

struct BadgeText;
struct CurvedText;
class MapAccess;
class RenderQueue;
class RoadTile;
struct StyleContent;

// Turns the decoded data of tiles into drawable geometry with the current style, and
// carries the render options the flat interface sets. The renderer owns one.
// Lock order: switchLock, then buildLock.
class TileRenderBuilder {
 public:
  // Place kinds of poiViewBits; kAllPlaceKinds is set when all three are shown.
  static constexpr uint32_t kFirstPlaceKind = 1;
  static constexpr uint32_t kSecondPlaceKind = 2;
  static constexpr uint32_t kThirdPlaceKind = 4;
  static constexpr uint32_t kAllPlaceKinds = 8;
  // Lines wider than this many pixels are built as triangles until the GL set-up
  // chooses a threshold for the style's detail level.
  static constexpr int kDefaultThickLineThreshold = 16;

  // `style` is the engine's current-style slot, read at each build.
  TileRenderBuilder(StyleCollectionSlot* style, MapAccess* mapAccess);
  TileRenderBuilder(const TileRenderBuilder&) = delete;
  TileRenderBuilder& operator=(const TileRenderBuilder&) = delete;

  // The three place kinds' switches; every kind is shown until they are set.
  void setPOIViewState(bool first, bool second, bool third);
  uint32_t poiViewBits() const { return poiViewBits_.load(); }

  // Raised for the duration of a style switch: builds that start meanwhile give up.
  void setStyleSwitching(bool switching);
  bool styleSwitching();
  // The same with switchLock held by the caller.
  bool styleSwitchingLocked() const { return styleSwitching_ != 0; }

  StyleCollection* style() const { return style_->load(); }
  MapAccess* mapAccess() const { return mapAccess_; }
  // What a style-record build reads of the builder's state, under buildLock.
  StyleBuildContext buildContext(const StyleContent* content) const;

  // Steps of a road geometry build, under buildLock.
  // The next polyline of a run from the cursor's element, joined with the elements whose
  // first point is its last point: appended to `buildPoints`, its range and box in `part`.
  // False when the element continues another polyline (pass 0) or has no points.
  bool chainRoadElements(const RoadTile& tile, RoadChainCursor& cursor, RoadChainPart& part);
  // Names the curved text after a road; false without text or with fewer than 2 points.
  // `missing` is set when the text's bucket must be downloaded first.
  bool makeRoadNameLabel(std::size_t slot, uint32_t textId, const RoadChainPart& part,
                         uint32_t attributeIndex, const RoadAttributeTable& attributes,
                         CurvedText& label, bool& missing);
  // A shield for a road's reference; false for no reference, several references, a piece
  // of 10,000 square units or less, or a reference that gives no shield.
  bool makeRoadShield(std::size_t slot, uint32_t textId, int16_t country, const RoadChainPart& part,
                      uint16_t code, vec2<int32_t> tileOrigin, BadgeText& badge, bool& missing);
  // Builds overlay or lane parts into a queue of their own with an attribute style.
  void buildOverlayQueue(RenderQueue& queue, const RoadTile& tile,
                         const std::vector<PolylinePart>& parts, const VXStyle& style, uint16_t key,
                         const StyleContent& content);

  // Held for the whole of a geometry build; the 3D and terrain setters take it too.
  std::mutex buildLock;
  std::mutex switchLock;

  // Written by their setters on the interface thread and read by builds on the render
  // threads.
  std::atomic<bool> view3D{false};
  std::atomic<bool> terrain{false};
  std::atomic<bool> overlayEnabled{false};
  std::atomic<bool> bicycleLanes{false};
  std::atomic<bool> oneWays{false};
  std::atomic<bool> streetSigns{false};
  std::atomic<bool> trafficDisplay{false};
  // In pixels; replaced by the GL set-up (0, 3 or 5 by the style's detail level).
  std::atomic<int> thickLineThreshold{kDefaultThickLineThreshold};

  // Where road and traffic builds read attributes, texts and traffic.
  RoadDataSource roadData;

  // Under buildLock: the state of the build that runs.
  VXStyle currentStyle;
  PipelineItemSpec lineSpec;
  // The chained points of the code being built, relative to the tile's origin.
  std::vector<vec2<int32_t>> buildPoints;
  uint32_t styleZoom = 0;
  float screenDensity = 1.0f;
  // The record being built is an area with a fill.
  bool filledArea = false;
  // The route colour: alternative routes drawn as polylines take it.
  GLColor colour;
  // The feature type and value of the polyline drawable being built.
  int32_t featureType = 0;
  int32_t featureValue = 0;

 private:
  StyleCollectionSlot* style_;
  MapAccess* mapAccess_;
  uint8_t styleSwitching_ = 0;  // under switchLock
  std::atomic<uint32_t> poiViewBits_{kAllPlaceKinds};
};
