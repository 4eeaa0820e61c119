/*
 * Holds uploaded world textures by key under a byte budget in which every entry counts
 * kEntryBytes. A use count per entry decides where it sits: acquire and insert raise it and take
 * the entry off recent_, and release lowers it and, at zero, appends the key to the newest end.
 * trim evicts only from recent_'s oldest end, so an entry in use is never evicted. clear moves
 * entries still in use to detached_, where their last release deletes them. Entries sit behind
 * shared_ptr, so the texture pointers handed out stay put when the map rehashes.
 */
#include "shared/vxcc/render/world/WorldTextureCache.h"

#include <utility>

WorldTextureCache::WorldTextureCache(std::size_t budgetBytes, Deleter deleter)
    : budget_(budgetBytes), deleter_(std::move(deleter)) {
  entries_.max_load_factor(1.0f);
}

// clear moves entries still in use into detached_, and this loop deletes them, since no release
// can reach them after destruction.
WorldTextureCache::~WorldTextureCache() {
  clear();
  for (auto& [key, entry] : detached_) {
    deleter_(entry->texture);
  }
}

WorldTexture* WorldTextureCache::find(const WorldTextureKey& key) {
  const auto found = entries_.find(key);
  return found != entries_.end() ? &found->second->texture : nullptr;
}

void WorldTextureCache::unlist(Entry& entry) {
  if (entry.listed) {
    recent_.erase(entry.recent);
    entry.listed = false;
  }
}

WorldTexture* WorldTextureCache::acquire(const WorldTextureKey& key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) {
    return nullptr;
  }
  Entry& entry = *found->second;
  unlist(entry);
  ++entry.useCount;
  return &entry.texture;
}

void WorldTextureCache::release(const WorldTextureKey& key) {
  if (const auto detached = detached_.find(key); detached != detached_.end()) {
    if (--detached->second->useCount <= 0) {
      deleter_(detached->second->texture);
      detached_.erase(detached);
    }
    return;
  }
  const auto found = entries_.find(key);
  // An entry already at zero is left alone, so an extra release cannot append its key to recent_ a
  // second time.
  if (found == entries_.end() || found->second->useCount <= 0) {
    return;
  }
  Entry& entry = *found->second;
  if (--entry.useCount == 0) {
    entry.recent = recent_.insert(recent_.end(), key);
    entry.listed = true;
  }
}

WorldTexture* WorldTextureCache::insert(WorldTexture texture) {
  const WorldTextureKey key = texture.key;
  if (const auto found = entries_.find(key); found != entries_.end()) {
    deleter_(texture);
    Entry& entry = *found->second;
    unlist(entry);
    ++entry.useCount;
    return &entry.texture;
  }
  auto entry = std::make_shared<Entry>();
  // Starting at one keeps the new entry off recent_, so the trim below never evicts it; the
  // caller's release lists it afterwards.
  entry->useCount = 1;
  entry->texture = std::move(texture);
  WorldTexture* stored = &entry->texture;
  entries_.emplace(key, std::move(entry));
  byteCount_ += kEntryBytes;
  trim();
  return stored;
}

void WorldTextureCache::touch(const WorldTextureKey& key) {
  const auto found = entries_.find(key);
  if (found != entries_.end() && found->second->listed) {
    recent_.splice(recent_.end(), recent_, found->second->recent);
  }
}

void WorldTextureCache::trim() {
  // With a 12 MiB budget, 24 entries of 512 KiB fit, and a 25th sends the oldest listed entry out.
  // The loop also ends once nothing is listed, leaving the count above budget while entries are in
  // use.
  while (byteCount_ > budget_ && !recent_.empty()) {
    const WorldTextureKey oldest = recent_.front();
    recent_.pop_front();
    byteCount_ -= kEntryBytes;
    const auto found = entries_.find(oldest);
    if (found != entries_.end()) {
      deleter_(found->second->texture);
      entries_.erase(found);
    }
  }
}

void WorldTextureCache::clear() {
  for (auto& [key, entry] : entries_) {
    if (entry->useCount > 0) {
      detached_[key] = entry;
    } else {
      deleter_(entry->texture);
    }
  }
  entries_.clear();
  recent_.clear();
  byteCount_ = 0;
}

std::vector<WorldTextureKey> WorldTextureCache::keys() const {
  std::vector<WorldTextureKey> keys;
  keys.reserve(entries_.size());
  for (const auto& entry : entries_) {
    keys.push_back(entry.first);
  }
  return keys;
}
