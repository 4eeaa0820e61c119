#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "shared/vxcc/router/map/RoutingNode.h"

// The nodes of the routing graph by node number, with their medium and big overflow lists.
// A node grows from inline ids to a medium list at its fourth id and to a big list at its
// twelfth; lists left behind by growth stay unused until the table is cleared.
class RoutingNodeTable {
 public:
  // Appends a node without segments; its number.
  uint32_t append(uint64_t key);
  void addDirectedId(uint32_t node, uint32_t directedId);
  void setMark(uint32_t node, RoutingNodeMark mark);

  uint8_t mark(uint32_t node, RoutingNodeMark mark) const;
  std::span<const uint32_t> directedIds(uint32_t node) const;
  uint64_t key(uint32_t node) const { return nodes_[node].key; }

  std::size_t size() const { return nodes_.size(); }
  std::size_t mediumCount() const { return medium_.size(); }
  std::size_t bigCount() const { return big_.size(); }
  const RoutingNode& node(uint32_t number) const { return nodes_[number]; }

  // Empties the table and reserves room for `nodes` nodes.
  void clear(std::size_t nodes);
  void reserve(std::size_t nodes) { nodes_.reserve(nodes); }

 private:
  uint8_t* marksOf(uint32_t node);

  std::vector<RoutingNode> nodes_;
  std::vector<MediumNodeList> medium_;
  std::vector<BigNodeList> big_;
};
