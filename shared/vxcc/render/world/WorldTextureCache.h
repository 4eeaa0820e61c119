#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/render/world/WorldTextureKey.h"

// One cached world texture: its GL name (0 when none) and the payload it was painted from.
struct WorldTexture {
  WorldTextureKey key;
  uint32_t texture = 0;
  std::vector<uint8_t> payload;
};

// The GL thread's world textures by key, within a byte budget. Entries in use are off the
// least-recently-used list and never evicted; a released entry goes to its recent end.
class WorldTextureCache {
 public:
  // What every entry counts, whatever it holds: the size of a tile's texels.
  static constexpr std::size_t kEntryBytes = 512 * 512 * 2;
  // Frees a texture that leaves the cache (its GL name and payload).
  using Deleter = std::function<void(WorldTexture&)>;

  WorldTextureCache(std::size_t budgetBytes, Deleter deleter);
  ~WorldTextureCache();
  WorldTextureCache(const WorldTextureCache&) = delete;
  WorldTextureCache& operator=(const WorldTextureCache&) = delete;

  // The texture of a key, unused; null when absent.
  WorldTexture* find(const WorldTextureKey& key);
  bool contains(const WorldTextureKey& key) const { return entries_.count(key) != 0; }
  // Takes the entry into use; null when absent. Every acquire needs its release.
  WorldTexture* acquire(const WorldTextureKey& key);
  void release(const WorldTextureKey& key);
  // Stores a texture under its key and takes the entry into use. A key already present
  // keeps its texture: the new one is deleted. The cache is trimmed after a new entry.
  WorldTexture* insert(WorldTexture texture);
  // Marks an entry most recently used.
  void touch(const WorldTextureKey& key);
  // Evicts least recently used entries while the bytes exceed the budget.
  void trim();
  // Deletes every entry not in use and forgets the others, which their release deletes.
  void clear();

  std::vector<WorldTextureKey> keys() const;
  std::size_t size() const { return entries_.size(); }
  std::size_t byteCount() const { return byteCount_; }
  std::size_t budget() const { return budget_; }

 private:
  struct Entry {
    int useCount = 0;
    WorldTexture texture;
    std::list<WorldTextureKey>::iterator recent;
    bool listed = false;
  };
  void unlist(Entry& entry);

  std::size_t budget_;
  Deleter deleter_;
  std::unordered_map<WorldTextureKey, std::shared_ptr<Entry>, WorldTextureKeyHash> entries_;
  // Entries in use that clear() detached; deleted when released.
  std::unordered_map<WorldTextureKey, std::shared_ptr<Entry>, WorldTextureKeyHash> detached_;
  std::list<WorldTextureKey> recent_;  // oldest first
  std::size_t byteCount_ = 0;
};
