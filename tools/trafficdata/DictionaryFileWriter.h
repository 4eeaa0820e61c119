#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One road segment of a provider code's chain.
struct DictionaryChainElement {
  int32_t tileId = 0;
  // 0..32767: the packed form keeps 15 bits.
  int32_t segmentIndex = 0;
  uint8_t direction = 0;
  // Metres, -32768..32767.
  int32_t length = 0;
};

// One provider road code with the metres its first and last elements reach beyond it.
struct DictionaryCode {
  int32_t code = 0;
  uint16_t startTrim = 0;
  uint16_t endTrim = 0;
  std::vector<DictionaryChainElement> chain;
};

// The bytes of a segment dictionary file holding `codes` in their order. Answers nothing
// when an element's index or length does not fit its packed bits or a chain holds more
// than 32767 elements.
std::optional<std::vector<uint8_t>> encodeDictionaryFile(const std::vector<DictionaryCode>& codes);

// "csegExp<tile>FC<level>.bin", the name a dictionary file has under a map version's
// "trafficdictionary" folder.
std::string dictionaryFileName(int32_t tileId, int level);
