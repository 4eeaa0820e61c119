/*
 * Holds an atomically stored getter through which map data access reaches the traffic manager
 * without linking against it. AttachedTrafficLink caches the manager handle under its mutex after
 * the first attach that finds one. Each of its calls copies the handle inside the lock and calls
 * the manager outside it.
 */
#include "shared/vxcc/data/access/TrafficLink.h"

#include <atomic>

namespace {

std::atomic<TrafficLinkGetter> registeredGetter{nullptr};

}  // namespace

void setTrafficLinkGetter(TrafficLinkGetter getter) {
  registeredGetter.store(getter);
}

std::shared_ptr<TrafficLink> runningTrafficLink() {
  const TrafficLinkGetter getter = registeredGetter.load();
  // Without a registered getter the result is an empty handle.
  return getter != nullptr ? getter() : nullptr;
}

void AttachedTrafficLink::attach() {
  std::lock_guard guard(mutex_);
  // Once a link is held, later attaches keep it and never look again.
  if (!link_) {
    link_ = runningTrafficLink();
  }
}

void AttachedTrafficLink::setInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>& info,
                                              const TileBox& area) {
  std::shared_ptr<TrafficLink> link;
  {
    std::lock_guard guard(mutex_);
    link = link_;
  }
  // Outside the lock: the manager may take its own locks for a while.
  if (link) {
    link->setInrixTrafficInfo(info, area);
  }
}

bool AttachedTrafficLink::isAttached() const {
  std::lock_guard guard(mutex_);
  return static_cast<bool>(link_);
}

std::shared_ptr<const TileTrafficInfo> AttachedTrafficLink::getTileTrafficInfo(uint32_t tileId,
                                                                               int zoom) const {
  std::shared_ptr<TrafficLink> link;
  {
    std::lock_guard guard(mutex_);
    link = link_;
  }
  // The copied handle keeps the manager alive for the call, even if it is released elsewhere
  // meanwhile.
  return link != nullptr ? link->getTileTrafficInfo(tileId, zoom) : nullptr;
}
