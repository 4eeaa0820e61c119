#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "shared/vxcc/base/GLColor.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/style/VXStyle.h"

class MapAccess;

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

  // Under buildLock: the state of the build that runs.
  VXStyle currentStyle;
  uint32_t styleZoom = 0;
  float screenDensity = 1.0f;
  // The record being built is an area with a fill.
  bool filledArea = false;
  GLColor colour;

 private:
  StyleCollectionSlot* style_;
  MapAccess* mapAccess_;
  uint8_t styleSwitching_ = 0;  // under switchLock
  std::atomic<uint32_t> poiViewBits_{kAllPlaceKinds};
};
