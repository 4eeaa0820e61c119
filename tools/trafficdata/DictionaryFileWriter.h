#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/vxcc/traffic/SegmentDictionary.h"

// One code record of a dictionary file: the provider code and its trims and chain.
struct DictionaryFileRecord {
  int32_t code = 0;
  DictionaryCode entry;
};

// The bytes of a segment dictionary file holding `records` in their order. Answers nothing
// when an element's index (15 bits) or length (16 bits, signed) does not fit its packed
// bits or a chain holds more than 32767 elements.
std::optional<std::vector<uint8_t>> encodeDictionaryFile(
    const std::vector<DictionaryFileRecord>& records);

// "csegExp<tile>FC<level>.bin", the name a dictionary file has under a map version's
// "trafficdictionary" folder.
std::string dictionaryFileName(int32_t tileId, int level);
