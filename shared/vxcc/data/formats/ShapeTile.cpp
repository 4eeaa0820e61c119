/*
 * Decodes a shape tile body into flat vectors and answers queries about its lines and polygons.
 * Decode clears the tile and reads the head and box. It then hands the stream to a reader that
 * loads the name table and then each feature group. A group records its line and polygon range
 * under its feature code, then appends lines and polygons. Their points and marks go into the
 * tile-wide points and marks vectors, and each line or polygon keeps index ranges into them. The
 * point delta code runs on through all groups, so groups must be read in order. The accessors turn
 * those stored ranges back into point ranges, mark pointers and names.
 */
#include "shared/vxcc/data/formats/ShapeTile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/formats/TileFileHeader.h"
#include "shared/vxcc/data/formats/Varint.h"

namespace {

// Group codes in the stream are stored relative to this base.
constexpr uint32_t kFeatureCodeBase = 1000;
constexpr size_t kReservedPolygons = 10;

// The difference is taken in 64 bits and wrapped to 32, so a point outside the box wraps instead
// of overflowing.
int32_t relative(int32_t coordinate, int32_t origin) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(coordinate) - origin));
}

// Reads "%d" at text: blanks, a sign and digits, saturated to the int32 range; false
// without digits.
bool readSaturatedInt(const char* text, int32_t& value) {
  while (std::isspace(static_cast<unsigned char>(*text))) {
    ++text;
  }
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') {
    ++text;
  }
  if (!std::isdigit(static_cast<unsigned char>(*text))) {
    return false;
  }
  int64_t magnitude = 0;
  // The limit is one higher when negative, so that "-2147483648" reaches INT32_MIN. Example:
  // "-3000000000" saturates to INT32_MIN, and "99999999999" to INT32_MAX.
  const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : INT32_MAX;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    magnitude = std::min(limit, magnitude * 10 + (*text - '0'));
  }
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

class ShapeReader {
 public:
  // The running code carries across every line and polygon of the tile, and it is never reset per
  // group.
  ShapeReader(MemoryStream& in, ShapeTile& tile, uint64_t startCode)
      : in_(in), tile_(tile), running_(startCode) {}

  bool readNames() {
    uint32_t count = 0;
    // Each name takes at least its terminator byte, so a count above the bytes left cannot be
    // valid.
    if (!readVarint32(in_, count) || count > in_.remaining()) {
      return false;
    }
    tile_.names.reserve(count);
    for (uint32_t n = 0; n < count; ++n) {
      const auto* start = reinterpret_cast<const char*>(in_.cursor());
      // A name without a terminator before the data end marks the tile as damaged.
      const auto* terminator = static_cast<const char*>(std::memchr(start, 0, in_.remaining()));
      if (terminator == nullptr) {
        return false;
      }
      tile_.names.emplace_back(start, terminator);
      // The cursor skips the name and its zero byte.
      in_.setPosition(in_.position() + static_cast<size_t>(terminator - start) + 1);
    }
    return true;
  }

  bool readGroup() {
    uint32_t code = 0;
    uint32_t lineCount = 0;
    uint32_t polygonCount = 0;
    if (!readVarint32(in_, code) || !readVarint32(in_, lineCount) ||
        !readVarint32(in_, polygonCount)) {
      return false;
    }
    // The group's ranges start where the previous groups ended in the shared vectors.
    const size_t firstLine = tile_.lines.size();
    const size_t firstPolygon = tile_.polygons.size();
    // Lines take at least one byte and polygons two, and the ranges keep 16 bits.
    if (lineCount > in_.remaining() || polygonCount > in_.remaining() / 2 ||
        firstLine + lineCount > ShapeTile::kMaxElements ||
        firstPolygon + polygonCount > ShapeTile::kMaxElements) {
      return false;
    }
    // Example: stored code 129 becomes 1129, which is a named code, so its lines start with a name
    // index.
    const uint32_t featureCode = code + kFeatureCodeBase;
    // The kMaxElements check above keeps these int16 casts exact. A later group with the same
    // 16-bit key replaces the entry.
    tile_.featureIndex[static_cast<uint16_t>(featureCode)] = {
        static_cast<int16_t>(firstLine), static_cast<int16_t>(lineCount),
        static_cast<int16_t>(firstPolygon), static_cast<int16_t>(polygonCount)};
    const bool named = ShapeTile::isNamedCode(featureCode);
    for (uint32_t l = 0; l < lineCount; ++l) {
      if (!readLine(named)) {
        return false;
      }
    }
    for (uint32_t p = 0; p < polygonCount; ++p) {
      if (!readPolygon()) {
        return false;
      }
    }
    return true;
  }

 private:
  bool readPoints(uint32_t count) {
    if (count > in_.remaining()) {
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      int64_t delta = 0;
      if (!readSignedVarint64(in_, delta)) {
        return false;
      }
      // Each point is a signed delta on the running code, added with unsigned wrap. The position
      // is then split back into x and y.
      running_ += static_cast<uint64_t>(delta);
      int32_t x = 0;
      int32_t y = 0;
      BitDeinterleaveTables::deinterleave(running_, x, y);
      // Points are stored relative to the box's minimum corner.
      tile_.points.push_back({relative(x, tile_.box.x0), relative(y, tile_.box.y0)});
    }
    return true;
  }

  // A first value and count - 1 deltas; a count of 0 still carries its first value.
  bool readMarks(uint32_t count) {
    uint32_t first = 0;
    if (count > in_.remaining() || !readVarint32(in_, first)) {
      return false;
    }
    // Marks are kept in 16 bits, and each step wraps to int16.
    int32_t mark = static_cast<int16_t>(first);
    tile_.marks.push_back(static_cast<int16_t>(mark));
    for (uint32_t i = 1; i < count; ++i) {
      int32_t delta = 0;
      if (!readSignedVarint32(in_, delta)) {
        return false;
      }
      mark = static_cast<int16_t>(static_cast<uint32_t>(mark) + static_cast<uint32_t>(delta));
      tile_.marks.push_back(static_cast<int16_t>(mark));
    }
    return true;
  }

  bool readLine(bool named) {
    ShapeLine line;
    if (named) {
      uint32_t nameIndex = 0;
      if (!readVarint32(in_, nameIndex)) {
        return false;
      }
      // An index past the name table is stored as 0, meaning no name.
      line.nameIndex = nameIndex <= tile_.names.size() ? static_cast<int32_t>(nameIndex) : 0;
    }
    uint32_t pointWord = 0;
    if (!readVarint32(in_, pointWord)) {
      return false;
    }
    // The ranges are taken before reading, so they index this line's own points and marks.
    line.firstPoint = static_cast<int32_t>(tile_.points.size());
    line.firstMark = static_cast<int32_t>(tile_.marks.size());
    // The count is checked against the bytes left before it is used: summed with the
    // first point it could pass the int32 range.
    if (!readPoints(pointWord >> 1)) {
      return false;
    }
    line.pointEnd = static_cast<int32_t>(tile_.points.size());
    // The low bit of the word flags marks, and the rest is the point count. Example: word 7 means
    // three points followed by marks.
    if ((pointWord & 1) != 0) {
      uint32_t markCount = 0;
      if (!readVarint32(in_, markCount) || !readMarks(markCount)) {
        return false;
      }
    }
    // Without marks, markEnd equals firstMark, and the line has no marks.
    line.markEnd = static_cast<int32_t>(tile_.marks.size());
    tile_.lines.push_back(line);
    return true;
  }

  bool readPolygon() {
    ShapePolygon polygon;
    polygon.firstPoint = static_cast<int32_t>(tile_.points.size());
    polygon.firstMark = static_cast<int32_t>(tile_.marks.size());
    uint32_t ringCount = 0;
    if (!readVarint32(in_, ringCount) || ringCount > in_.remaining()) {
      return false;
    }
    polygon.ringSizes.reserve(ringCount);
    for (uint32_t r = 0; r < ringCount; ++r) {
      uint32_t size = 0;
      // Each ring size must fit in int16, because ringSizes stores it in that width.
      if (!readVarint32(in_, size) || size > static_cast<uint32_t>(INT16_MAX) ||
          !readPoints(size)) {
        return false;
      }
      polygon.ringSizes.push_back(static_cast<int16_t>(size));
    }
    uint32_t markCount = 0;
    // Unlike a line, a polygon with a mark count of 0 reads no first value.
    if (!readVarint32(in_, markCount) || (markCount > 0 && !readMarks(markCount))) {
      return false;
    }
    polygon.markEnd = static_cast<int32_t>(tile_.marks.size());
    tile_.polygons.push_back(std::move(polygon));
    return true;
  }

  MemoryStream& in_;
  ShapeTile& tile_;
  uint64_t running_;
};

}  // namespace

bool ShapeTile::isNamedCode(uint32_t featureCode) {
  switch (featureCode) {
    case 1129:
    case 1133:
    case 1134:
    case 1140:
    case 1141:
    case 1142:
      return true;
    default:
      return false;
  }
}

bool ShapeTile::decode(MemoryStream& stream, uint32_t tileId) {
  // An empty stream returns before clearing, so the tile keeps its previous contents.
  if (stream.dataEnd() == stream.start()) {
    std::printf("Cannot open shape tile %u!\n", tileId);
    return false;
  }
  featureIndex.clear();
  lines.clear();
  polygons.clear();
  polygons.reserve(kReservedPolygons);
  points.clear();
  names.clear();
  marks.clear();
  // Every early failure inside returns false into one place, and that place logs the damage.
  const bool decoded = [&] {
    TileFileHeader head;
    if (!head.readHeadByte(stream)) {
      return false;
    }
    version = head.majorVersion;
    // The extended head's two bytes are skipped unread.
    if (head.hasExtendedHead && !stream.setPosition(stream.position() + 2)) {
      return false;
    }
    if (!head.readBox(stream)) {
      return false;
    }
    box = {head.x0, head.y0, head.x1, head.y1};
    // The reader's start code matches TileFileHeader::startCode for this box.
    ShapeReader reader(stream, *this, positionCode(head.x0, head.y0) << 2);
    uint32_t groupCount = 0;
    if (!reader.readNames() || !readVarint32(stream, groupCount) ||
        groupCount > stream.remaining()) {
      return false;
    }
    for (uint32_t g = 0; g < groupCount; ++g) {
      if (!reader.readGroup()) {
        return false;
      }
    }
    return true;
  }();
  // After a failure the vectors hold whatever was decoded so far.
  if (!decoded) {
    engineLogError(EngineLogModule::MapAccess, "Shape tile %u is damaged", tileId);
  }
  return decoded;
}

void ShapeTile::getElementRange(int32_t line, int32_t& first, int32_t& end) const {
  first = lines[static_cast<size_t>(line)].firstPoint;
  end = lines[static_cast<size_t>(line)].pointEnd;
}

bool ShapeTile::getElementPoints(int32_t line, const int16_t*& begin, const int16_t*& end) const {
  const ShapeLine& shapeLine = lines[static_cast<size_t>(line)];
  // The pointers point into marks and stay valid only until marks is changed.
  begin = marks.data() + shapeLine.firstMark;
  end = marks.data() + shapeLine.markEnd;
  return begin != end;
}

void ShapeTile::getPolygonRange(int32_t polygon, int32_t& first, int32_t& end) const {
  const ShapePolygon& shape = polygons[static_cast<size_t>(polygon)];
  first = shape.firstPoint;
  // Example: firstPoint 10 with rings {3, 4} gives end 17.
  end = first;
  for (const int16_t size : shape.ringSizes) {
    end += size;
  }
}

bool ShapeTile::getPolygonPoints(int32_t polygon, const int16_t*& begin,
                                 const int16_t*& end) const {
  const ShapePolygon& shape = polygons[static_cast<size_t>(polygon)];
  begin = marks.data() + shape.firstMark;
  end = marks.data() + shape.markEnd;
  return begin != end;
}

int32_t ShapeTile::getElementNameNumber(int32_t line, std::string& name) const {
  const int32_t index = lines[static_cast<size_t>(line)].nameIndex;
  // The name index is 1-based, so 0 and anything past the table both mean no name.
  if (index <= 0 || static_cast<size_t>(index) > names.size()) {
    return 1;
  }
  name = names[static_cast<size_t>(index) - 1];
  const size_t hash = name.find('#');
  int32_t number = 1;
  // Example: "Gate#12" gives 12. "Gate#x" and "Gate" give 1, though name is still copied.
  if (hash != std::string::npos && readSaturatedInt(name.c_str() + hash + 1, number)) {
    return number;
  }
  return 1;
}
