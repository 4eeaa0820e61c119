/*
 * Walks an index file held whole in memory. Each query fills a Walk with its box, level range and
 * output lists and hands it to walk, which takes nodes from a per-thread stack. A branch node
 * pushes each child whose box meets the query box. A level node reports its item when it
 * qualifies, then continues straight into its own child when its subtree box meets. queryEntries
 * runs an entry walk and a normal walk over the same box and merges their sorted ids.
 */
#include "shared/vxcc/data/access/TileIndexTree.h"

#include <algorithm>
#include <cstdio>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/log/EngineLog.h"

namespace {

constexpr size_t kRootBoxBytes = 16;
constexpr size_t kNodeHeadBytes = 5;
constexpr uint8_t kLevelMask = 0x1F;
constexpr uint8_t kSecondChildFlag = 0x20;
constexpr uint8_t kPerItemFlag = 0x20;  // handed to callers in bit 7 of the level byte
constexpr uint8_t kFirstChildFlag = 0x40;
constexpr uint8_t kSubtreeFlag = 0x40;
constexpr uint8_t kHasItemFlag = 0x80;
// Above this capacity a finished walk frees the thread's stack, so one deep walk does not keep its
// memory for the life of the thread.
constexpr size_t kKeptStackEntries = 4096;

uint32_t readU32At(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t readI32At(const uint8_t* p) {
  return static_cast<int32_t>(readU32At(p));
}

// A node still to be walked: where it starts, how far it may reach, and its frame.
struct PendingNode {
  size_t start;
  size_t limit;
  TileBox frame;
};

// Reused between queries on one thread, so a walk allocates only while its stack grows
// beyond what an earlier walk needed.
thread_local std::vector<PendingNode> pendingNodes;

// Reads a LEB128 id within [cursor, end); false when it runs past the end.
bool readId(const uint8_t*& cursor, const uint8_t* end, uint32_t& id) {
  // Each byte carries seven bits, low bits first: 0x96 0x01 reads 0x16 + (1 << 7) = 150. Bits past
  // 64 are dropped, and the value is narrowed to 32 bits.
  uint64_t value = 0;
  unsigned shift = 0;
  while (cursor < end) {
    const uint8_t byte = *cursor++;
    if (shift < 64) {
      value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    }
    shift += 7;
    if ((byte & 0x80) == 0) {
      id = static_cast<uint32_t>(value);
      return true;
    }
  }
  return false;
}

}  // namespace

struct TileIndexTree::Walk {
  TileBox box;
  int32_t minimumLevel = 1;
  int32_t maximumLevel = 31;
  bool entries = false;  // the entry walk: see queryEntries
  std::vector<uint32_t>* ids = nullptr;
  std::vector<TileBox>* boxes = nullptr;
  std::vector<uint8_t>* levels = nullptr;

  void report(uint32_t id, const TileBox& itemBox, uint8_t levelByte) const {
    // Every caller sets ids; only queryWithBoxes sets boxes and levels, and this keeps the three
    // lists in step.
    ids->push_back(id);
    if (boxes != nullptr) {
      boxes->push_back(itemBox);
    }
    if (levels != nullptr) {
      levels->push_back(levelByte);
    }
  }
};

TileIndexTree::TileIndexTree() : data_(0) {}

TileBox TileIndexTree::dequantise(const uint8_t bytes[4], const TileBox& frame) {
  // 64-bit widths keep a frame that spans all of int32 from overflowing. With width 100 and byte
  // 128, the minimum edge is (12800 + 254) / 255 = 51 and the maximum is 12800 / 255 = 50.
  const int64_t width = static_cast<int64_t>(frame.x1) - frame.x0;
  const int64_t height = static_cast<int64_t>(frame.y1) - frame.y0;
  // Wrapping to 32 bits only matters for boxes no writer produces; it keeps the
  // arithmetic defined for hostile frames.
  auto edge = [](int32_t origin, int64_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(origin) + offset));
  };
  return TileBox{edge(frame.x0, (width * bytes[0] + 254) / 255),
                 edge(frame.y0, (height * bytes[1] + 254) / 255),
                 edge(frame.x0, width * bytes[2] / 255), edge(frame.y0, height * bytes[3] / 255)};
}

bool TileIndexTree::loadFromFile(const std::string& path, FileLoadResult* outcome) {
  // The result stays kUnreadable on an open, seek, tell, resize or read failure; a short read also
  // empties the tree.
  FileLoadResult result = FileLoadResult::kUnreadable;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (outcome != nullptr) {
      *outcome = result;
    }
    return false;
  }
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size == 0) {
      data_.clear();
      engineLogError(EngineLogModule::MapAccess, "File has zero size: %s", path.c_str());
      result = FileLoadResult::kDamaged;
    } else if (size > 0 && static_cast<size_t>(size) > DecodeLimits::kMetaFileBytes) {
      result = FileLoadResult::kDamaged;
    } else if (size > 0 && std::fseek(file, 0, SEEK_SET) == 0 &&
               data_.resizeForFill(static_cast<size_t>(size))) {
      if (std::fread(data_.start(), 1, data_.size(), file) == data_.size()) {
        result = FileLoadResult::kLoaded;
      } else {
        data_.clear();
      }
    }
  }
  std::fclose(file);
  if (outcome != nullptr) {
    *outcome = result;
  }
  return result == FileLoadResult::kLoaded;
}

void TileIndexTree::walk(Walk& walk) const {
  if (data_.size() < kRootBoxBytes + kNodeHeadBytes) {
    return;
  }
  const uint8_t* const base = data_.start();
  const TileBox root{readI32At(base), readI32At(base + 4), readI32At(base + 8),
                     readI32At(base + 12)};
  std::vector<PendingNode>& stack = pendingNodes;
  stack.clear();
  // The root node spans from after the root box to the data end, with the root box as its frame.
  stack.push_back({kRootBoxBytes, data_.size(), root});
  while (!stack.empty()) {
    PendingNode node = stack.back();
    stack.pop_back();
    // A level node's child is walked in place of its parent: nothing of the parent
    // follows it, so the chain needs no stack.
    while (true) {
      // A node's size must cover its head and stay inside its limit before it is used, so every
      // later read stays inside this node and the data.
      if (node.limit - node.start < kNodeHeadBytes) {
        break;
      }
      const uint8_t* const start = base + node.start;
      const uint32_t size = readU32At(start);
      if (size < kNodeHeadBytes || size > node.limit - node.start) {
        break;
      }
      const uint8_t* const end = start + size;
      const uint8_t flags = start[4];
      const uint8_t level = flags & kLevelMask;
      const uint8_t* cursor = start + kNodeHeadBytes;
      if (level == 0) {
        // Both children are located first, then pushed second-first so the first is
        // walked first.
        PendingNode children[2];
        int count = 0;
        // Each child follows its box. A child whose box misses the query is skipped by its size
        // without being entered. A damaged child ends the loop, but any child already kept is
        // still pushed.
        for (const uint8_t flag : {kFirstChildFlag, kSecondChildFlag}) {
          if ((flags & flag) == 0) {
            continue;
          }
          if (end - cursor < 4 + static_cast<ptrdiff_t>(kNodeHeadBytes)) {
            break;
          }
          const TileBox childBox = dequantise(cursor, node.frame);
          cursor += 4;
          const uint32_t childSize = readU32At(cursor);
          if (childSize < kNodeHeadBytes || childSize > static_cast<size_t>(end - cursor)) {
            break;
          }
          if (childBox.meets(walk.box)) {
            const auto childStart = static_cast<size_t>(cursor - base);
            children[count++] = {childStart, childStart + childSize, childBox};
          }
          cursor += childSize;
        }
        while (count > 0) {
          stack.push_back(children[--count]);
        }
        break;
      }
      // Above the maximum level, the rest of the chain is skipped; the entry walk applies neither
      // level bound.
      if (!walk.entries && level > walk.maximumLevel) {
        break;
      }
      bool subtreeMeets = false;
      const bool hasSubtree = (flags & kSubtreeFlag) != 0;
      if (hasSubtree) {
        if (end - cursor < 4) {
          break;
        }
        subtreeMeets = dequantise(cursor, node.frame).meets(walk.box);
        cursor += 4;
      }
      const bool hasItem = (flags & kHasItemFlag) != 0;
      if (hasItem) {
        if (end - cursor < 4) {
          break;
        }
        const TileBox itemBox = dequantise(cursor, node.frame);
        cursor += 4;
        uint32_t id = 0;
        if (!readId(cursor, end, id)) {
          break;
        }
        const auto levelByte =
            static_cast<uint8_t>(level | ((flags & kPerItemFlag) != 0 ? 0x80 : 0));
        // The entry walk reports an item by its subtree box, not its item box.
        if (walk.entries) {
          if (subtreeMeets) {
            walk.report(id, itemBox, levelByte);
          }
        } else if (level >= walk.minimumLevel && itemBox.meets(walk.box)) {
          walk.report(id, itemBox, levelByte);
        }
      }
      // A child is walked only when the node has a subtree box that meets the query. In the entry
      // walk, a node with an item also ends its chain.
      const bool walkChild = hasSubtree && subtreeMeets && !(walk.entries && hasItem);
      if (!walkChild) {
        break;
      }
      // The child spans the rest of this node and keeps this node's frame.
      node = {static_cast<size_t>(cursor - base), static_cast<size_t>(end - base), node.frame};
    }
  }
  if (stack.capacity() > kKeptStackEntries) {
    stack = std::vector<PendingNode>();
  }
}

void TileIndexTree::query(const TileBox& box, int32_t minimumLevel, int32_t maximumLevel,
                          std::vector<uint32_t>& ids) const {
  Walk request{box, minimumLevel, maximumLevel, false, &ids, nullptr, nullptr};
  walk(request);
}

void TileIndexTree::queryWithBoxes(const TileBox& box, int32_t maximumLevel,
                                   std::vector<uint32_t>& ids, std::vector<TileBox>& boxes,
                                   std::vector<uint8_t>& levels) const {
  Walk request{box, 1, maximumLevel, false, &ids, &boxes, &levels};
  walk(request);
}

void TileIndexTree::queryEntries(const TileBox& box, int32_t maximumLevel,
                                 std::map<uint32_t, uint32_t>& entries) const {
  entries.clear();
  std::vector<uint32_t> entryIds;
  Walk entryWalk{box, 1, maximumLevel, true, &entryIds, nullptr, nullptr};
  walk(entryWalk);
  if (entryIds.empty()) {
    return;
  }
  std::sort(entryIds.begin(), entryIds.end());
  std::vector<uint32_t> itemIds;
  // A second, normal walk lists the items; both walks reuse the thread's stack one after the
  // other.
  query(box, 1, maximumLevel, itemIds);
  if (itemIds.empty()) {
    return;
  }
  std::sort(itemIds.begin(), itemIds.end());
  // With both lists sorted, one forward pass is enough: entries {5, 20} and items {3, 7, 25} map 3
  // and 7 to 5, and 25 to 20.
  size_t current = 0;
  for (const uint32_t id : itemIds) {
    while (current + 1 < entryIds.size() && id >= entryIds[current + 1]) {
      ++current;
    }
    entries[id] = entryIds[current];
  }
}
