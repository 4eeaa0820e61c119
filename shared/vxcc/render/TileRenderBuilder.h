#pragma once

#include <atomic>
#include <cstdint>

class MapAccess;
class StyleCollection;

// Turns the decoded data of tiles into drawable geometry with the current style, and
// carries the render options the flat interface sets. The renderer owns one. Only the
// options exist so far; the tile builds come with the style and render-tile work.
class TileRenderBuilder {
 public:
  // Place kinds of poiViewBits; kAllPlaceKinds is set when all three are shown.
  static constexpr uint32_t kFirstPlaceKind = 1;
  static constexpr uint32_t kSecondPlaceKind = 2;
  static constexpr uint32_t kThirdPlaceKind = 4;
  static constexpr uint32_t kAllPlaceKinds = 8;

  // `style` is the engine's current-style slot, read at each build.
  TileRenderBuilder(StyleCollection** style, MapAccess* mapAccess);
  TileRenderBuilder(const TileRenderBuilder&) = delete;
  TileRenderBuilder& operator=(const TileRenderBuilder&) = delete;

  // The three place kinds' switches; every kind is shown until they are set.
  void setPOIViewState(bool first, bool second, bool third);
  uint32_t poiViewBits() const { return poiViewBits_.load(); }

  // Written by their setters on the interface thread and read by builds on the render
  // threads.
  std::atomic<bool> view3D{false};
  std::atomic<bool> terrain{false};
  std::atomic<bool> overlayEnabled{false};
  std::atomic<bool> bicycleLanes{false};
  std::atomic<bool> oneWays{false};
  std::atomic<bool> streetSigns{false};
  std::atomic<bool> trafficDisplay{false};

 private:
  StyleCollection** style_;
  MapAccess* mapAccess_;
  std::atomic<uint32_t> poiViewBits_{kAllPlaceKinds};
};
