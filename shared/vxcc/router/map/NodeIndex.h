#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <sparsehash/dense_hash_map>

// Finds the node number of a node key: a map from the key's high word to a dense hash map
// from its low word to the node number, with the last inner map used kept at hand (tiles
// are compact, so consecutive keys mostly share their high word). Every use runs under the
// routing map's tile lock, which also guards the one-entry cache.
class NodeIndex {
 public:
  static constexpr uint32_t kNoNode = UINT32_MAX;

  NodeIndex() = default;
  NodeIndex(const NodeIndex&) = delete;
  NodeIndex& operator=(const NodeIndex&) = delete;

  // kNoNode when the key is not entered.
  uint32_t find(uint64_t key);
  void insert(uint64_t key, uint32_t node);
  void clear();

 private:
  using InnerMap = google::dense_hash_map<uint32_t, uint32_t>;
  // The dense maps reserve one low word as their empty key; keys holding it live here.
  static constexpr uint32_t kEmptyLowWord = UINT32_MAX;

  InnerMap& innerMapOf(uint32_t highWord);

  std::unordered_map<uint32_t, std::unique_ptr<InnerMap>> maps_;
  std::unordered_map<uint64_t, uint32_t> emptyLowWordKeys_;
  uint32_t lastHighWord_ = 0;
  InnerMap* lastMap_ = nullptr;
};
