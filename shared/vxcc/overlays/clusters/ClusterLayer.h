#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/overlays/clusters/ClusterBadgeBatch.h"
#include "shared/vxcc/overlays/clusters/ClusterGrid.h"
#include "shared/vxcc/overlays/clusters/VXClusterPOIs.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"

class CustomPoiLayer;

// One layer of places with its grid and the three badge batches its clusters' counts go to.
struct ClusterLayerNode {
  // The badge batches by what fills them.
  enum Batch : int { kMapPoiBadges = 0, kCustomBadges = 1, kBadgeKindFiveBadges = 2 };

  ClusterLayerNode(int32_t layerId, uint32_t baseCells, float density)
      : grid(layerId, baseCells, density) {}

  uint32_t layerId() const { return static_cast<uint32_t>(grid.layerId()); }

  ClusterGrid grid;
  std::array<ClusterBadgeBatch, 3> badges;
};

// The renderer's cluster layers: layer 0 for the map's places, one more per layer id the
// custom places use, ordered by id descending as unsigned values so that layer 0 is last.
// The POI layout job holds the mutex for its whole run; taps and the frame's badge clearing
// wait for it. The draw steps run on the GL thread after the frame has waited for that job.
class ClusterLayer {
 public:
  // Grid cells along the view's shorter side, per screen point.
  static constexpr float kBaseCellsPerPoint = 150.0f;

  ClusterLayer(CustomPoiLayer* places, StyleCollectionSlot* currentStyle);
  ClusterLayer(const ClusterLayer&) = delete;
  ClusterLayer& operator=(const ClusterLayer&) = delete;

  // The map places' layer, made once by the renderer's constructor; `density` is the
  // screen's pixels per point.
  void addInitialLayer(float density);
  // Adds a layer for every id the custom places use that has none, gives every grid its
  // cluster icon style and, with `force`, empties the grids. Caller holds mutex().
  void syncLayers(bool force);
  // The batch's texture and glyph table, and its colours when given; nothing while digit
  // badges are off.
  void setupBadgeBatch(ClusterBadgeBatch& batch, const GLColor* textColour,
                       const GLColor* haloColour) const;
  // Every node's batches with the colours of the current style.
  void updateBadgeRects();
  // Every grid's cluster icon style taken again from the current style.
  void reloadClusterStyles();
  // GL thread, inside a frame: the batch's badges with the calling pass's projection.
  void drawBadges(const ClusterBadgeBatch& batch) const;
  // Drops the badges of every batch of every node; takes the mutex.
  void clearBadges();
  // The tap query: per layer the cluster nearest to the Mercator point (x, y) within
  // `radius` screen points, at `scale` points per Mercator unit. 1 when any layer has one.
  int getClustersAtPoint(double x, double y, std::map<int, VXClusterPOIs>& result, double radius,
                         float scale);

  std::mutex& mutex() { return mutex_; }
  // Under mutex(), or on the GL thread after the frame's layout jobs.
  std::list<ClusterLayerNode>& layers() { return layers_; }
  const std::list<ClusterLayerNode>& layers() const { return layers_; }
  // The map places' layer: the list's last node.
  ClusterLayerNode& mapPoiLayer() { return layers_.back(); }

  // The digit strip's GL texture, from the style's fixed texture slots; 0 draws no badges.
  void setBadgeTexture(uint32_t texture) { badgeTexture_.store(texture); }
  uint32_t badgeTexture() const { return badgeTexture_.load(); }
  // Badges from the digit strip (on) or as name labels (off).
  void setDigitBadges(bool on) { digitBadges_.store(on); }
  bool digitBadges() const { return digitBadges_.load(); }
  bool alphaBadges() const { return alphaBadges_; }
  bool clusteringOn() const { return clusteringOn_; }
  void setForceReclustering(bool force) { forceReclustering_.store(force); }
  bool forceReclustering() const { return forceReclustering_.load(); }

 private:
  // Caller holds mutex_.
  void insertLayer(uint32_t layerId);

  CustomPoiLayer* places_;
  StyleCollectionSlot* currentStyle_;
  std::list<ClusterLayerNode> layers_;  // under mutex_
  std::mutex mutex_;
  float density_ = 1.0f;
  std::atomic<uint32_t> badgeTexture_{0};
  std::atomic<bool> digitBadges_{true};
  bool alphaBadges_ = true;
  bool clusteringOn_ = true;
  std::atomic<bool> forceReclustering_{false};
};
