/*
 * Implements the budget's takes and estimates what each style copy will cost. Every take answers
 * false at once after a refusal is recorded, so the first cap passed decides the reason and later
 * takes count nothing. Each copyBytes overload adds an object's own sizeof to heap estimates from
 * the heapBytes helpers. Strings and colours count their text length, vectors their capacity times
 * element size, and sets and maps a fixed node cost plus key and value sizes.
 */
#include "shared/vxcc/style/StyleBudget.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/style/IconStyle.h"
#include "shared/vxcc/style/StyleBadge.h"
#include "shared/vxcc/style/StyleFont.h"
#include "shared/vxcc/style/VXStyle.h"

namespace {

// What a node of a set or map costs beyond its value: three links and a colour.
constexpr std::size_t kTreeNodeBytes = 32;

// Counts the length only; the string object itself is already in its owner's sizeof.
std::size_t heapBytes(const std::string& text) {
  return text.size();
}

// A colour is counted by the length of its text alone.
std::size_t heapBytes(const StyleColor& colour) {
  return colour.text.size();
}

template <typename Value>
std::size_t heapBytes(const std::vector<Value>& list) {
  // Capacity rather than size, since reserved slots are allocated too: 3 floats in a capacity of 8
  // count 8 * 4 = 32 bytes.
  return list.capacity() * sizeof(Value);
}

// This non-template overload wins for string lists and adds each text to the slot bytes: capacity
// 4 with texts of 5 and 7 characters gives 4 * sizeof(std::string) + 12.
std::size_t heapBytes(const std::vector<std::string>& list) {
  std::size_t bytes = list.capacity() * sizeof(std::string);
  for (const std::string& text : list) {
    bytes += text.size();
  }
  return bytes;
}

template <typename Value>
std::size_t heapBytes(const std::set<Value>& set) {
  // Each node costs 32 bytes plus its value: 10 int32_t codes count 10 * (32 + 4) = 360.
  return set.size() * (kTreeNodeBytes + sizeof(Value));
}

template <typename Key, typename Value>
std::size_t heapBytes(const std::map<Key, Value>& map) {
  return map.size() * (kTreeNodeBytes + sizeof(Key) + sizeof(Value));
}

// This non-template overload wins for the file-name maps and adds each name's length to the node
// cost.
std::size_t heapBytes(const std::map<int32_t, std::string>& map) {
  std::size_t bytes = map.size() * (kTreeNodeBytes + sizeof(int32_t) + sizeof(std::string));
  for (const auto& entry : map) {
    bytes += entry.second.size();
  }
  return bytes;
}

std::size_t heapBytes(const StyleFont& font) {
  return heapBytes(font.detailLevels) + heapBytes(font.fileNames);
}

// A text group's font lists and fonts.
template <typename Group>
std::size_t fontBytes(const Group& group) {
  // The group must have fontIds, fontIds3D, font and font3D. The fonts count only their heap share
  // because they sit inline in the group.
  return heapBytes(group.fontIds) + heapBytes(group.fontIds3D) + heapBytes(group.font) +
         heapBytes(group.font3D);
}

std::size_t heapBytes(const VXTextStyle& text) {
  const VXBadgeStyle& badge = text.badge;
  const VXPopupStyle& popup = text.popup;
  const VXTitleStyle& title = text.title;
  // The heap share only: the text block is inline in VXStyle, so its own size already comes in
  // through sizeof(VXStyle).
  return heapBytes(badge.format) + heapBytes(badge.position) + heapBytes(badge.type) +
         heapBytes(badge.color) + heapBytes(badge.outlineColor) + fontBytes(badge) +
         heapBytes(popup.color) + heapBytes(popup.outlineColor) + fontBytes(popup) +
         heapBytes(title.format) + heapBytes(title.color) + heapBytes(title.outlineColor) +
         fontBytes(title);
}

}  // namespace

// Keeps only the first reason, so the message names the cap that was hit first. It always answers
// false, so a take can return its result directly.
bool StyleBudget::refuse(std::string why) {
  if (refusal_.empty()) {
    refusal_ = std::move(why);
  }
  return false;
}

bool StyleBudget::takeRecord(std::size_t bytes) {
  if (exceeded()) {
    return false;
  }
  // The count is checked before the bytes, and records_ rises only after both checks pass.
  if (records_ >= DecodeLimits::kStyleRecords) {
    return refuse("it stores more than " + std::to_string(DecodeLimits::kStyleRecords) +
                  " records");
  }
  if (!takeBytes(bytes)) {
    return false;
  }
  ++records_;
  return true;
}

bool StyleBudget::takeBytes(std::size_t bytes) {
  if (exceeded()) {
    return false;
  }
  // Compares against the room that is left rather than computing bytes_ + bytes. Since bytes_
  // never passes the cap this cannot overflow. With a cap of 100 and 90 taken, a take of 11 is
  // refused and a take of 10 is accepted.
  if (bytes > DecodeLimits::kStyleBuildBytes - bytes_) {
    return refuse("it copies more than " + std::to_string(DecodeLimits::kStyleBuildBytes) +
                  " bytes into what it builds");
  }
  bytes_ += bytes;
  return true;
}

bool StyleBudget::takeNames(std::size_t count) {
  if (exceeded()) {
    return false;
  }
  // Checks one list against the per-record cap; nothing accumulates across calls.
  if (count > DecodeLimits::kStyleRecordNames) {
    return refuse("a record lists more than " + std::to_string(DecodeLimits::kStyleRecordNames) +
                  " names");
  }
  return true;
}

// sizeof covers the inline line, point and polygon blocks; only the texts and lists they hold on
// the heap are added field by field.
std::size_t copyBytes(const VXStyle& record) {
  const VXLineStyle& line = record.line;
  const VXPointStyle& point = record.point;
  const VXPolygonStyle& polygon = record.polygon;
  // The navigation block keeps its defaults in records: the walk never fills it.
  return sizeof(VXStyle) + heapBytes(record.idText) + heapBytes(record.name) +
         heapBytes(record.strings) + heapBytes(record.category) + heapBytes(record.iconCodes) +
         heapBytes(line.fillColor) + heapBytes(line.outlineColor) +
         heapBytes(line.customDashPattern) + heapBytes(point.fillColor) +
         heapBytes(point.outlineColor) + heapBytes(polygon.fillColor) +
         heapBytes(polygon.outlineColor) + heapBytes(polygon.boxColor) + heapBytes(record.text) +
         heapBytes(record.sortAttributes) + heapBytes(record.formatAttributes) +
         heapBytes(record.detailLevels);
}

std::size_t copyBytes(const IconStyle& texture) {
  return sizeof(IconStyle) + heapBytes(texture.name) + heapBytes(texture.fileNames) +
         heapBytes(texture.widths) + heapBytes(texture.heights) + heapBytes(texture.centersX) +
         heapBytes(texture.centersY);
}

// Only the file name and the text colour hold heap data here.
std::size_t copyBytes(const StyleBadge& badge) {
  return sizeof(StyleBadge) + heapBytes(badge.fileName) + heapBytes(badge.textColor);
}

std::size_t copyBytes(const StyleFont& font) {
  return sizeof(StyleFont) + heapBytes(font);
}
