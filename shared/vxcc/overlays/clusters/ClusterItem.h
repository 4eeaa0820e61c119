#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The part of a clustering candidate that tells two candidates apart.
struct ClusterItemKey {
  int32_t x = 0;
  int32_t y = 0;
  int32_t kind = 0;
  int32_t id = 0;
  uint16_t typeCode = 0;

  friend bool operator==(const ClusterItemKey&, const ClusterItemKey&) = default;
};

// Mixes every field, so places sharing a row or a position do not pile into one bucket.
struct ClusterItemKeyHash {
  std::size_t operator()(const ClusterItemKey& key) const noexcept;
};

// One place fed to a clustering grid, and one member of a cluster.
struct ClusterItem {
  static constexpr int32_t kMapPlace = 0;
  static constexpr int32_t kCustomPlace = 1;

  int32_t x = 0;  // Mercator
  int32_t y = 0;
  int32_t kind = kMapPlace;
  // The custom place's id; 0 for places of the map.
  int32_t id = 0;
  // A custom place's own type; a map place's category plus 3.
  uint16_t typeCode = 0;
  // Screen-aligned offset in points from the anchor to the icon's centre.
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  uint16_t priority = 0;
  std::string name;
  // The caller's value, handed back by the tap query.
  int32_t extra = 0;
  // A duplicate inside its cluster, set when the cluster is finalized.
  bool hidden = false;

  ClusterItemKey key() const { return {x, y, kind, id, typeCode}; }
};
