#include "shared/vxcc/data/access/TileTrafficInfo.h"

#include <algorithm>

void TileTrafficInfo::exportSegmentSpeeds(SegmentSpeeds& speeds) const {
  size_t firstPoint = 0;
  for (const TrafficSegmentEntry& entry : entries) {
    SegmentTraffic& traffic = speeds[entry.reference];
    const size_t end = std::min(changePoints.size(), firstPoint + entry.changePointCount);
    for (size_t i = firstPoint; i < end; ++i) {
      traffic.splits.push_back(static_cast<float>(changePoints[i].position / 255.0));
      traffic.buckets.push_back(static_cast<uint8_t>(changePoints[i].level));
    }
    traffic.buckets.push_back(entry.finalLevel);
    traffic.speed = entry.speed;
    firstPoint += entry.changePointCount;
  }
}
