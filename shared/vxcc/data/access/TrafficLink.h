#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "shared/vxcc/data/access/TileTrafficInfo.h"
#include "shared/vxcc/data/access/VXInrixTrafficInfo.h"
#include "shared/vxcc/data/formats/TileBox.h"

// What map data access needs of the process-wide traffic manager. The traffic side
// implements it and registers a getter; map data never links the traffic library.
class TrafficLink {
 public:
  virtual ~TrafficLink() = default;
  // Keeps an outside provider's traffic for the area.
  virtual void setInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>& info,
                                   const TileBox& area) = 0;
  // The tile's traffic at a zoom; empty when the manager holds none.
  virtual std::shared_ptr<const TileTrafficInfo> getTileTrafficInfo(uint32_t tileId, int zoom) {
    (void)tileId;
    (void)zoom;
    return nullptr;
  }
};

// Answers the running traffic manager, or empty while traffic was never started.
using TrafficLinkGetter = std::shared_ptr<TrafficLink> (*)();

// Registered by the traffic side once; null unregisters.
void setTrafficLinkGetter(TrafficLinkGetter getter);
// Empty when no getter is registered or it finds no manager.
std::shared_ptr<TrafficLink> runningTrafficLink();

// Map data access's reference to the traffic manager: empty until the first attach that
// finds a running manager, then kept for good.
class AttachedTrafficLink {
 public:
  void attach();
  // Dropped silently while nothing is attached.
  void setInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>& info, const TileBox& area);
  bool isAttached() const;
  // Empty while nothing is attached.
  std::shared_ptr<const TileTrafficInfo> getTileTrafficInfo(uint32_t tileId, int zoom) const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<TrafficLink> link_;
};
