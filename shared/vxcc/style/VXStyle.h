#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The drawing style of one feature code at one zoom level, as the style file's entry
// gives it. Only the identity, icon and category fields are here so far; the style
// parser completes the record.
struct VXStyle {
  uint16_t code = 0;
  uint16_t zoom = 0;
  std::string name;
  std::vector<std::string> strings;
  // The place category the record carries.
  bool categoryFlag = false;
  int16_t categoryId = 0;
  int16_t mainCategory = 0;
  int16_t secondCategory = 0;
  // The icon drawn for the feature, by texture code.
  bool iconFlag = false;
  std::vector<uint16_t> iconCodes;
};
