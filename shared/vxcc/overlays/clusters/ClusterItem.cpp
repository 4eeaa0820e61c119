/*
 * Hashes a ClusterItemKey by folding x, y, kind, id and typeCode into one 64-bit value with
 * multiply and xor, then mixing high bits down before std::hash.
 */
#include "shared/vxcc/overlays/clusters/ClusterItem.h"

#include <functional>

std::size_t ClusterItemKeyHash::operator()(const ClusterItemKey& key) const noexcept {
  uint64_t h = static_cast<uint32_t>(key.x);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(key.y);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(key.kind);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(key.id);
  h = h * 0x9E3779B97F4A7C15ull ^ key.typeCode;
  return std::hash<uint64_t>{}(h ^ (h >> 29));
}
