#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/data/access/VXInrixTrafficInfo.h"
#include "shared/vxcc/traffic/TrafficSegmentRecord.h"
#include "shared/vxcc/traffic/TrafficTileEntry.h"

// One directional segment of a provider code's chain, as a dictionary file lists it.
struct DictionaryChainElement {
  int32_t tileId = 0;
  int32_t segmentIndex = 0;
  // Metres; a file may give 0 or a negative value, which covers nothing.
  int32_t length = 0;
  uint8_t direction = 0;
};

// A provider road code: the segments it runs along, in its own direction, and the metres of
// the first and last of them that lie outside it.
struct DictionaryCode {
  uint16_t startTrim = 0;
  uint16_t endTrim = 0;
  std::vector<DictionaryChainElement> chain;
};

// Maps an outside traffic provider's road codes to chains of the map's directional segments,
// loaded tile by tile from dictionary files, and turns the provider's records into segment
// records of the flow tiles' shape. Used by the download consumer alone.
class SegmentDictionary {
 public:
  // Real files hold a few thousand codes of a few elements; a larger one is refused whole, so
  // the codes held stay within some sixteen bytes for every byte of the files read.
  static constexpr std::size_t kMaxFileBytes = 4u * 1024u * 1024u;

  // True at once when the tile was loaded before; otherwise reads the file and records the
  // tile. False when the file cannot be read or is larger than kMaxFileBytes.
  bool loadDictionaryTile(const std::string& path, const TrafficTileEntry& tile);
  bool isLoaded(const TrafficTileEntry& tile) const;
  // Reads the code records of a file's bytes until one is cut short; a code read twice keeps
  // the later trims and gets the later chain appended. Answers the number of records read.
  std::size_t addCodes(const uint8_t* bytes, std::size_t size);
  // Null when the code is unknown.
  const DictionaryCode* findCode(int32_t code) const;

  // Appends a record per chain segment the provider record covers, with the record's speeds
  // as split pieces; false when the code is unknown or covers no segment.
  bool convertCode(const VXInrixTrafficInfo& info, std::vector<TrafficSegmentRecord>& out) const;

 private:
  std::unordered_map<int32_t, DictionaryCode> codes_;
  std::vector<TrafficTileEntry> loadedTiles_;
};

// The speed bucket of a speed against the road's reference speed: 1 slowest to 4 fastest,
// 0 for the closed speed 255.
uint8_t providerSpeedBucket(int32_t speed, int32_t referenceSpeed);
