/*
 * Holds a layer id and a square grid of baseCells columns and rows. Style loading, candidates,
 * clustering, publishing and clearing leave it as it is. Every query answers that no point is
 * single or representative, that there is no cluster (nullptr), and that nothing was hit (false).
 */
#include "shared/vxcc/overlays/ClusterGrid.h"

#include <cmath>

#include "shared/vxcc/style/StyleCollection.h"

ClusterGrid::ClusterGrid(int32_t layerId, uint32_t baseCells, float screenScale)
    : layerId_(layerId), baseCells_(baseCells), columns_(baseCells), rows_(baseCells) {
  (void)screenScale;
}

ClusterGrid::~ClusterGrid() = default;

void ClusterGrid::loadStyle(const StyleCollection&) {}
void ClusterGrid::reloadStyle(const StyleCollection&) {}
void ClusterGrid::addCandidate(int32_t, int32_t, int32_t, int32_t, int32_t, std::string_view,
                               int32_t, int32_t, int32_t) {}
void ClusterGrid::cluster(const Corners&, double, double, double, double, bool) {}
void ClusterGrid::publish(std::span<std::vector<IconRecord>>) {}
bool ClusterGrid::isSingle(int32_t, int32_t) const { return false; }
bool ClusterGrid::isRepresentative(int32_t, int32_t, int32_t, int32_t, int32_t) const {
  return false;
}
const GridCluster* ClusterGrid::findCluster(int32_t, int32_t, int32_t, int32_t, int32_t) const {
  return nullptr;
}
bool ClusterGrid::clustersAt(double, double, double, std::vector<ClusterHit>&,
                             std::vector<ClusterHit>&, bool&, int32_t&) const {
  return false;
}
void ClusterGrid::clear() {}
