#include "tools/mapc/format/TileIndexTreeWriter.h"

#include <algorithm>
#include <span>

#include "tools/mapc/format/ByteWriter.h"

namespace mapc {

namespace {

constexpr size_t kLeafItems = 4;
constexpr uint8_t kFirstChildFlag = 0x40;
constexpr uint8_t kSecondChildFlag = 0x20;
constexpr uint8_t kSubtreeFlag = 0x40;
constexpr uint8_t kItemFlag = 0x80;

// The largest q with ceil(span * q / 255) <= offset: the decoded minimum stays at or
// below the true one.
uint8_t quantiseDown(int64_t offset, int64_t span) {
  if (span <= 0 || offset <= 0) {
    return 0;
  }
  return static_cast<uint8_t>(std::min<int64_t>(255, offset * 255 / span));
}

// The smallest q with floor(span * q / 255) >= offset: the decoded maximum stays at or
// above the true one.
uint8_t quantiseUp(int64_t offset, int64_t span) {
  if (span <= 0) {
    return 255;
  }
  if (offset <= 0) {
    return 0;
  }
  return static_cast<uint8_t>(std::min<int64_t>(255, (offset * 255 + span - 1) / span));
}

TileBox unionOf(std::span<const TreeItem> items) {
  TileBox box = items.front().box;
  for (const TreeItem& item : items) {
    box.x0 = std::min(box.x0, item.box.x0);
    box.y0 = std::min(box.y0, item.box.y0);
    box.x1 = std::max(box.x1, item.box.x1);
    box.y1 = std::max(box.y1, item.box.y1);
  }
  return box;
}

void appendQuantised(ByteWriter& out, const TileBox& box, const TileBox& frame) {
  uint8_t bytes[4];
  quantiseOutward(box, frame, bytes);
  out.raw(bytes, 4);
}

std::string finishNode(uint8_t flags, const ByteWriter& contents) {
  ByteWriter node;
  node.u32(static_cast<uint32_t>(5 + contents.size()));
  node.u8(flags);
  node.raw(contents.bytes());
  return node.bytes();
}

std::string writeSubtree(std::span<TreeItem> items, const TileBox& frame);

// Two halves along the wider axis of their union, each quantised in its own decoded box.
std::string writeBranch(std::span<TreeItem> items, const TileBox& frame) {
  const TileBox all = unionOf(items);
  const bool alongX =
      static_cast<int64_t>(all.x1) - all.x0 >= static_cast<int64_t>(all.y1) - all.y0;
  std::sort(items.begin(), items.end(), [alongX](const TreeItem& a, const TreeItem& b) {
    const int64_t ca = alongX ? int64_t{a.box.x0} + a.box.x1 : int64_t{a.box.y0} + a.box.y1;
    const int64_t cb = alongX ? int64_t{b.box.x0} + b.box.x1 : int64_t{b.box.y0} + b.box.y1;
    return ca != cb ? ca < cb : a.id < b.id;
  });
  const size_t half = items.size() / 2;
  ByteWriter contents;
  for (std::span<TreeItem> part : {items.first(half), items.subspan(half)}) {
    uint8_t bytes[4];
    quantiseOutward(unionOf(part), frame, bytes);
    contents.raw(bytes, 4);
    contents.raw(writeSubtree(part, decodeQuantised(bytes, frame)));
  }
  return finishNode(kFirstChildFlag | kSecondChildFlag, contents);
}

// A level node holding one lowest-level item, its child holding the rest (all of that
// level or higher) in the same frame: small sets as a chain, larger ones split.
std::string writeSubtree(std::span<TreeItem> items, const TileBox& frame) {
  std::sort(items.begin(), items.end(), [](const TreeItem& a, const TreeItem& b) {
    return a.level != b.level ? a.level < b.level : a.id < b.id;
  });
  const TreeItem& own = items.front();
  const std::span<TreeItem> rest = items.subspan(1);
  ByteWriter contents;
  uint8_t flags = static_cast<uint8_t>(own.level & 0x1F) | kItemFlag;
  if (!rest.empty()) {
    flags |= kSubtreeFlag;
    appendQuantised(contents, unionOf(rest), frame);
  }
  appendQuantised(contents, own.box, frame);
  contents.varint(own.id);
  if (!rest.empty()) {
    contents.raw(rest.size() < kLeafItems ? writeSubtree(rest, frame) : writeBranch(rest, frame));
  }
  return finishNode(flags, contents);
}

}  // namespace

void quantiseOutward(const TileBox& box, const TileBox& frame, uint8_t out[4]) {
  const int64_t width = static_cast<int64_t>(frame.x1) - frame.x0;
  const int64_t height = static_cast<int64_t>(frame.y1) - frame.y0;
  out[0] = quantiseDown(static_cast<int64_t>(box.x0) - frame.x0, width);
  out[1] = quantiseDown(static_cast<int64_t>(box.y0) - frame.y0, height);
  out[2] = quantiseUp(static_cast<int64_t>(box.x1) - frame.x0, width);
  out[3] = quantiseUp(static_cast<int64_t>(box.y1) - frame.y0, height);
}

TileBox decodeQuantised(const uint8_t bytes[4], const TileBox& frame) {
  const int64_t width = static_cast<int64_t>(frame.x1) - frame.x0;
  const int64_t height = static_cast<int64_t>(frame.y1) - frame.y0;
  return TileBox{static_cast<int32_t>(frame.x0 + (width * bytes[0] + 254) / 255),
                 static_cast<int32_t>(frame.y0 + (height * bytes[1] + 254) / 255),
                 static_cast<int32_t>(frame.x0 + width * bytes[2] / 255),
                 static_cast<int32_t>(frame.y0 + height * bytes[3] / 255)};
}

std::string writeTileIndexTree(std::vector<TreeItem> items) {
  // The engine takes a zero-size tree for a broken download, so no items is written as
  // a zero root box over a branch node without children.
  const TileBox root = items.empty() ? TileBox{0, 0, 0, 0} : unionOf(items);
  ByteWriter file;
  file.i32(root.x0);
  file.i32(root.y0);
  file.i32(root.x1);
  file.i32(root.y1);
  file.raw(items.empty() ? finishNode(0, ByteWriter()) : writeSubtree(items, root));
  return file.bytes();
}

}  // namespace mapc
