/*
 * Decodes a POI tile: a header, the box, then groups of subgroups of POIs. Each POI's position is
 * a delta from the previous bit-interleaved code. Unless only positions are wanted, each POI also
 * gets two numbers parsed from its name and a rank built from them. Records are collected in file
 * order and then regrouped by category, with large places moved under kCity. After that,
 * categoryIndex gives each category's start and count in pois, indexMap maps a file position to
 * its new index, and extraTexts is keyed by the new index.
 */
#include "shared/vxcc/data/formats/POITile.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/formats/TileFileHeader.h"
#include "shared/vxcc/data/formats/Varint.h"

namespace {

constexpr uint16_t kCity = 69;
constexpr uint16_t kCountry = 82;
constexpr uint16_t kState = 193;
constexpr uint16_t kTown = 211;
constexpr uint16_t kVillage = 223;
constexpr uint16_t kRegion = 418;
// Places ranked at least this high are listed with the cities.
constexpr int64_t kLargePlaceRank = 1000001;
constexpr int kExtraTextCount = 5;
// A POI takes at least a position byte and a name length byte.
constexpr size_t kMinPOIBytes = 2;

// The decimal digits at text, saturated at 2^32 - 1; 0 without digits.
uint32_t readSaturatedNumber(const std::string& text, size_t from) {
  // The number stays below 2^32 before each step, so value * 10 + 9 cannot overflow 64 bits before
  // it is clamped.
  uint64_t value = 0;
  for (size_t i = from; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = std::min<uint64_t>(UINT32_MAX, value * 10 + static_cast<uint64_t>(text[i] - '0'));
  }
  return static_cast<uint32_t>(value);
}

bool readBytes(MemoryStream& in, std::string& out, bool keep) {
  uint32_t length = 0;
  // The length is checked against the bytes left before anything is copied. When keep is false the
  // bytes are only skipped.
  if (!readVarint32(in, length) || length > in.remaining()) {
    return false;
  }
  if (keep) {
    out.assign(reinterpret_cast<const char*>(in.cursor()), length);
  }
  return in.setPosition(in.position() + length);
}

}  // namespace

void POITile::readNameNumbers(const std::string& name, uint16_t category, uint32_t& hashNumber,
                              uint32_t& dollarNumber) {
  // '$' is searched in the whole name, '#' only before it. "Paris#2150000$0" gives dollar 0 and
  // hash 2150000, and the Paris rule below then sets dollar to 2.
  const size_t dollar = name.find('$');
  dollarNumber = dollar == std::string::npos ? 0 : readSaturatedNumber(name, dollar + 1);
  const std::string head = name.substr(0, dollar);
  const size_t hash = head.find('#');
  hashNumber = hash == std::string::npos ? 0 : readSaturatedNumber(head, hash + 1);
  const std::string base = head.substr(0, hash);
  if (category == kCity && ((base.starts_with("Paris") && hashNumber >= 2000000) ||
                            (base.starts_with("Madrid") && hashNumber >= 3000000))) {
    dollarNumber = 2;
  }
  if (category == kCountry &&
      (base.find("Iceland") != std::string::npos || base.find("Greenland") != std::string::npos)) {
    hashNumber = 5000000;
  }
}

int64_t POITile::rankOf(uint16_t category, uint32_t hashNumber, uint32_t dollarNumber,
                        uint32_t indexInSubgroup, bool alternativeRanking) {
  const int64_t h = hashNumber;
  const int64_t t = dollarNumber;
  const bool cityOrTown = category == kCity || category == kTown;
  // Worked example: a city with h 2150000 and t 2, not alternative, gives 2 * h + 400 = 4300400,
  // then ×10 = 43004000, then +50000 = 43054000, and finally 43054000 * 128 + index.
  int64_t v = h + 200 * t;
  if (cityOrTown && t == 4) {
    v = h * 3 / 2 + 800;
  } else if (cityOrTown && t == 2) {
    v = 2 * h + 400;
  }
  // States and regions are scaled down by 10 in the normal ranking. The alternative ranking leaves
  // them as they are and only lifts a zero to 500000.
  if (category == kState || category == kRegion) {
    if (!alternativeRanking) {
      v /= 10;
    } else if (v == 0) {
      v = 500000;
    }
  } else if (category == kCountry && v == 0) {
    v = 1000000;
  }
  if (cityOrTown && !alternativeRanking && t == 2) {
    v *= 10;
  }
  if (category == kCity) {
    v += 50000;
  } else if (category == kCountry && alternativeRanking) {
    v *= 4;
  }
  // The value is scaled by 128 before the POI's index in its subgroup is added.
  return v * 128 + indexInSubgroup;
}

bool POITile::decode(MemoryStream& stream, int32_t tileId, uint32_t options) {
  if (stream.dataEnd() == stream.start()) {
    std::printf("Cannot open POI tile %d!\n", tileId);
    return false;
  }
  // Only the exact value kPositionsOnly skips names and texts; combined with any other flag, the
  // tile is decoded fully.
  const bool positionsOnly = options == POITileDecodeOptions::kPositionsOnly;
  const bool alternative = (options & POITileDecodeOptions::kAlternativeRanking) != 0;
  // Every member is reset before reading, so a failed decode never leaves the previous tile's POIs
  // behind.
  version = 0;
  pois.clear();
  categoryIndex.clear();
  extraTexts.clear();
  indexMap.clear();
  minorVersion = 0;
  patch = 0;
  hasTexts = false;

  std::vector<POIRecord> filed;
  std::map<uint16_t, std::vector<uint32_t>> byCategory;
  std::unordered_map<uint32_t, POIExtraTexts> textsByFilePosition;
  // The lambda lets every early failure return to the single log point below.
  const bool decoded = [&] {
    TileFileHeader head;
    if (!head.readHeadByte(stream)) {
      return false;
    }
    version = head.majorVersion;
    if (head.hasExtendedHead) {
      if (!readU8(stream, minorVersion) || !readU8(stream, patch)) {
        return false;
      }
      // The texts word exists from minor version 8 patch 2 on; only its bit 0 is used.
      if (minorVersion > 8 || (minorVersion == 8 && patch >= 2)) {
        uint16_t textsWord = 0;
        if (!readU16(stream, textsWord)) {
          return false;
        }
        hasTexts = (textsWord & 1) != 0;
      }
    }
    if (!head.readBox(stream)) {
      return false;
    }
    box = {head.x0, head.y0, head.x1, head.y1};
    uint64_t running = head.startCode();
    uint64_t groupCount64 = 0;
    if (!readVarint64(stream, groupCount64)) {
      return false;
    }
    const auto groupCount = static_cast<uint32_t>(groupCount64);
    // Each group takes at least one byte, so a larger count cannot be genuine and is refused
    // before the loop.
    if (groupCount > stream.remaining()) {
      return false;
    }
    for (uint32_t g = 0; g < groupCount; ++g) {
      uint32_t w = 0;
      uint32_t subgroupCount = 0;
      if (!readVarint32(stream, w) || !readVarint32(stream, subgroupCount) ||
          subgroupCount > stream.remaining()) {
        return false;
      }
      // The bits of w are rearranged. The low 2 bits go to bits 30-31, the next 12 go to bits
      // 18-29, and the rest go to the low bits. For example, w = 5 gives 0x40040000.
      const uint32_t groupWord = (w & 3) << 30 | ((w >> 2) & 0xFFF) << 18 | (w >> 14);
      for (uint32_t s = 0; s < subgroupCount; ++s) {
        uint32_t category = 0;
        uint32_t count = 0;
        uint8_t subgroupFlag = 0;
        if (!readVarint32(stream, category) || !readVarint32(stream, count) ||
            (hasTexts && !readU8(stream, subgroupFlag))) {
          return false;
        }
        // Each POI takes at least two bytes, so count is held to half the bytes left and to the
        // room left under kMaxPOIs.
        if (count > stream.remaining() / kMinPOIBytes || count > kMaxPOIs - filed.size()) {
          return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
          POIRecord record;
          record.category = static_cast<uint16_t>(category);
          int64_t delta = 0;
          if (!readSignedVarint64(stream, delta)) {
            return false;
          }
          running += static_cast<uint64_t>(delta);
          BitDeinterleaveTables::deinterleave(running, record.x, record.y);
          if (!readBytes(stream, record.name, !positionsOnly)) {
            return false;
          }
          uint8_t poiFlags = 0;
          // A POI has a flags byte only when the tile has texts and its subgroup's flag is set.
          if (hasTexts && subgroupFlag != 0 && !readU8(stream, poiFlags)) {
            return false;
          }
          POIExtraTexts texts;
          texts.flags = poiFlags;
          // Bit b of the flags selects text slot b, and the texts are read in bit order.
          for (int bit = 0; bit < kExtraTextCount; ++bit) {
            if ((poiFlags & (1 << bit)) != 0 &&
                !readBytes(stream, texts.texts[static_cast<size_t>(bit)], !positionsOnly)) {
              return false;
            }
          }
          const auto filePosition = static_cast<uint32_t>(filed.size());
          if (!positionsOnly) {
            record.groupWord = groupWord;
            readNameNumbers(record.name, record.category, record.hashNumber, record.dollarNumber);
            record.rank =
                rankOf(record.category, record.hashNumber, record.dollarNumber, i, alternative);
            // The comparison is against the rank, which is already scaled. A town with value 7813
            // gets 1000064 + index and always qualifies; a town with value 7812 qualifies only at
            // index 65 or higher.
            const bool largePlace = (record.category == kCity || record.category == kTown ||
                                     record.category == kVillage) &&
                                    record.rank >= kLargePlaceRank;
            byCategory[largePlace ? kCity : record.category].push_back(filePosition);
            if (poiFlags != 0) {
              textsByFilePosition[filePosition] = std::move(texts);
            }
          }
          filed.push_back(std::move(record));
        }
      }
    }
    return true;
  }();
  if (!decoded) {
    engineLogError(EngineLogModule::MapAccess, "POI tile %d is damaged", tileId);
    return false;
  }
  if (positionsOnly) {
    pois = std::move(filed);
    return true;
  }
  pois.reserve(filed.size());
  indexMap.assign(filed.size(), 0);
  // std::map visits categories in ascending order, so pois ends up ordered by category and then by
  // file order.
  for (auto& [category, positions] : byCategory) {
    categoryIndex[category] = {static_cast<uint16_t>(pois.size()),
                               static_cast<uint16_t>(positions.size())};
    for (const uint32_t position : positions) {
      const auto index = static_cast<uint16_t>(pois.size());
      indexMap[position] = index;
      auto texts = textsByFilePosition.find(position);
      // The texts move from their file position to the POI's new index.
      if (texts != textsByFilePosition.end()) {
        extraTexts[index] = std::move(texts->second);
      }
      pois.push_back(std::move(filed[position]));
    }
  }
  return true;
}
