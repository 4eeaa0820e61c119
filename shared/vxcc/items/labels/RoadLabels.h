#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/labels/LabelFonts.h"
#include "shared/vxcc/items/labels/LabelList.h"
#include "shared/vxcc/items/labels/LabelObstacles.h"
#include "shared/vxcc/items/labels/LabelPlacer.h"
#include "shared/vxcc/items/labels/PopupEntry.h"
#include "shared/vxcc/items/labels/QuadBatch.h"
#include "shared/vxcc/items/labels/StreetNameAbbreviator.h"
#include "shared/vxcc/style/TextureRecord.h"

class TerrainHeightSource;
struct VXViewState;

// One label pass of a frame: takes projected label candidates, drops those that the speed or
// a nearby copy of the same text makes useless, places each so that it covers neither a label
// placed before it nor the route, draws their backgrounds and hands their texts to their
// fonts. The pop-up object (mode 0) keeps the labels it placed for the next frame, so that a
// label keeps its place; the label object (mode 1) forgets them every frame.
//
// Every operation runs on the rendering thread under the object's mutex; candidates are
// appended by the label jobs while the frame waits for them.
class RoadLabels {
 public:
  enum Mode : int32_t { kPopupObject = 0, kLabelObject = 1 };

  // Texture table of the style's images, by style key.
  using StyleTextureTable = std::unordered_map<uint32_t, TextureRecord>;

  RoadLabels(int32_t mode, std::mutex& mutex);
  RoadLabels(const RoadLabels&) = delete;
  RoadLabels& operator=(const RoadLabels&) = delete;

  // The route, as screen segments, becomes an obstacle: each pair of consecutive points (an
  // integer origin plus points relative to it, Mercator) cut to the screen quad (Mercator
  // corners in order around it). At most kMaxRouteSegments are added. GL thread.
  void addRouteObstacles(const VXViewState& view, const vec2<float> screenQuad[4],
                         const vec2<int32_t>& routeOrigin,
                         std::span<const vec2<int32_t>> routePoints, bool view3D);
  // Pop-up object: the labels placed in the last frame come back as candidates when the
  // style still labels their code at this zoom and they still reach into the view.
  void reviveRememberedLabels(const VXViewState& view, const TerrainHeightSource* terrain,
                              std::span<const int32_t> labelledCodes);
  // The pop-up entries of the frame become candidates (at most kMaxPopupEntries), when the
  // pop-up marker texture is known.
  void addPopupEntries(const VXViewState& view, const LabelFontMap& fonts,
                       const TerrainHeightSource* terrain, const StyleTextureTable& textures);
  // Places the candidates in list order; speed in m/s. Remembers the placed ones and adds
  // their texts to their fonts.
  void placeCandidates(const VXViewState& view, const LabelFontMap& fonts, int32_t navigationMode,
                       double speed, bool abbreviate);
  // Draws the backgrounds (and the pop-up markers) of the placed labels. GL thread.
  void draw();

  // Empties the frame's state, keeping capacity: placed boxes, obstacles, name positions,
  // pop-up entries and candidates.
  void clearFrame();
  // Empties the two batch maps, once the frame drew them.
  void clearBatches();
  // Empties the two batch maps and the remembered labels.
  void clearAll();

  std::mutex& mutex() { return mutex_; }
  int32_t mode() const { return mode_; }
  LabelPlacer& placer() { return placer_; }
  const LabelPlacer& placer() const { return placer_; }
  LabelList& candidates() { return candidates_; }
  const LabelList& rememberedLabels() const { return rememberedLabels_; }
  LabelObstacles& obstacles() { return obstacles_; }
  const std::unordered_map<uint32_t, QuadBatch>& backgroundBatches() const {
    return backgroundBatches_;
  }
  const std::unordered_map<uint32_t, QuadBatch>& markerBatches() const { return markerBatches_; }
  const StreetNameAbbreviator& abbreviator() const { return abbreviator_; }
  // The speed class of a road layer code, or -1 when it has none.
  int32_t speedClass(int32_t code) const;
  // The pop-up marker image, recorded by the road label job; 0 turns pop-up entries off.
  void setPopupMarkerTexture(uint32_t texture) { popupMarkerTexture_ = texture; }

  // Mercator anchors of the frame's pop-up entries, and the entries, in the same order.
  std::vector<vec2<float>> popupAnchors;
  std::vector<PopupEntry> popupEntries;

  static constexpr int kMaxRouteSegments = 301;
  static constexpr int kMaxPopupEntries = 51;

 private:
  bool placeLabel(TextLabel& label, float density);
  // The label's move to the left (0 or negative) that frees its box; false when none does.
  // A new pop-up label's box is grown by half its height first.
  bool findShift(TextLabel& label, ScreenBox& box, float density, float& shift);
  void remeasureLabel(TextLabel& label, const LabelFontMap& fonts);
  bool slowEnough(const TextLabel& label, int32_t navigationMode, float speedKmh) const;
  bool repeatsNearby(const TextLabel& label, float density) const;
  float terrainElevation(const VXViewState& view, const TerrainHeightSource* terrain,
                         double mercatorX, double mercatorY) const;

  std::mutex& mutex_;
  LabelObstacles obstacles_;
  std::unordered_map<std::string, std::vector<vec2<int32_t>>> namePositions_;
  LabelList rememberedLabels_;
  LabelList candidates_;
  std::unordered_map<uint32_t, QuadBatch> backgroundBatches_;
  std::unordered_map<uint32_t, QuadBatch> markerBatches_;
  StreetNameAbbreviator abbreviator_;
  std::unordered_map<int32_t, int32_t> roadLabelClasses_;
  LabelPlacer placer_;
  int32_t mode_;
  uint32_t popupMarkerTexture_ = 0;
};
