/*
 * Stores each node's directed segment ids in one of three places, chosen by the node's count:
 * inline for up to three ids, a medium list for four to eleven, and a big list from twelve on.
 * addDirectedId moves the ids and marks as the count grows, and marksOf and directedIds read
 * whichever storage that count selects.
 */
#include "shared/vxcc/router/map/RoutingNodeTable.h"

#include <algorithm>

uint32_t RoutingNodeTable::append(uint64_t key) {
  RoutingNode node;
  node.key = key;
  nodes_.push_back(node);
  return static_cast<uint32_t>(nodes_.size() - 1);
}

void RoutingNodeTable::addDirectedId(uint32_t number, uint32_t directedId) {
  RoutingNode& node = nodes_[number];
  if (node.count < RoutingNode::kInlineIds) {
    node.ids[node.count++] = directedId;
    return;
  }
  // At the fourth id, the key, marks and three inline ids move to a new medium list, and ids[0]
  // then holds that list's index.
  if (node.count == RoutingNode::kInlineIds) {
    MediumNodeList list;
    list.key = node.key;
    std::copy(node.marks, node.marks + 3, list.marks);
    std::copy(node.ids, node.ids + RoutingNode::kInlineIds, list.ids);
    list.ids[RoutingNode::kInlineIds] = directedId;
    list.count = RoutingNode::kInlineIds + 1;
    medium_.push_back(list);
    node.count = list.count;
    node.ids[0] = static_cast<uint32_t>(medium_.size() - 1);
    return;
  }
  // From four to eleven ids, the node's count mirrors its medium list's count. The twelfth id
  // arrives when that list is full at 11, so everything moves to a big list. The node's count then
  // stays 12, and later ids go only to the big list.
  if (node.count < RoutingNode::kBigCount) {
    MediumNodeList& list = medium_[node.ids[0]];
    if (list.count < MediumNodeList::kCapacity) {
      list.ids[list.count++] = directedId;
      node.count = list.count;
      return;
    }
    BigNodeList big;
    big.key = list.key;
    std::copy(list.marks, list.marks + 3, big.marks);
    big.ids.assign(list.ids, list.ids + list.count);
    big.ids.push_back(directedId);
    big_.push_back(std::move(big));
    node.count = RoutingNode::kBigCount;
    node.ids[0] = static_cast<uint32_t>(big_.size() - 1);
    return;
  }
  big_[node.ids[0]].ids.push_back(directedId);
}

uint8_t* RoutingNodeTable::marksOf(uint32_t number) {
  RoutingNode& node = nodes_[number];
  if (node.count <= RoutingNode::kInlineIds)
    return node.marks;
  if (node.count < RoutingNode::kBigCount)
    return medium_[node.ids[0]].marks;
  return big_[node.ids[0]].marks;
}

void RoutingNodeTable::setMark(uint32_t node, RoutingNodeMark mark) {
  marksOf(node)[static_cast<int>(mark)] = 1;
}

uint8_t RoutingNodeTable::mark(uint32_t node, RoutingNodeMark mark) const {
  return const_cast<RoutingNodeTable*>(this)->marksOf(node)[static_cast<int>(mark)];
}

// The span views the table's own storage, so appending nodes or ids can move what it points to.
std::span<const uint32_t> RoutingNodeTable::directedIds(uint32_t number) const {
  const RoutingNode& node = nodes_[number];
  if (node.count <= RoutingNode::kInlineIds)
    return {node.ids, node.count};
  if (node.count < RoutingNode::kBigCount) {
    const MediumNodeList& list = medium_[node.ids[0]];
    return {list.ids, list.count};
  }
  return big_[node.ids[0]].ids;
}

void RoutingNodeTable::clear(std::size_t nodes) {
  nodes_.clear();
  medium_.clear();
  big_.clear();
  nodes_.reserve(nodes);
}
