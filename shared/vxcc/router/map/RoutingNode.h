#pragma once

#include <cstdint>
#include <vector>

// The marks a node carries for the route solver: a turn restriction other than a node cost,
// a node cost, and a bicycle barrier.
enum class RoutingNodeMark : uint8_t { kRestriction = 0, kNodeCost = 1, kBicycleBarrier = 2 };

// A node of the routing graph: its key (the Morton code of its position with the two low
// bits that keep apart nodes sharing a position) and the directed segment ids meeting there.
// Up to three ids fit inline; from the fourth on `ids[0]` is the number of the node's
// overflow list, which then holds the count's ids and the marks.
struct RoutingNode {
  static constexpr uint8_t kInlineIds = 3;
  // The count a node keeps once its ids live in a big list.
  static constexpr uint8_t kBigCount = 12;

  uint64_t key = 0;
  uint8_t count = 0;
  uint8_t marks[3] = {0, 0, 0};
  uint32_t ids[kInlineIds] = {0, 0, 0};
};

struct MediumNodeList {
  static constexpr uint8_t kCapacity = 11;

  uint64_t key = 0;
  uint8_t count = 0;
  uint8_t marks[3] = {0, 0, 0};
  uint32_t ids[kCapacity] = {};
};

// A junction of twelve or more directed segments; it keeps every id.
struct BigNodeList {
  uint64_t key = 0;
  uint8_t marks[3] = {0, 0, 0};
  std::vector<uint32_t> ids;
};
