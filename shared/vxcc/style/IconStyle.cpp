/*
 * Looks up an icon's size or file name for one exact display density. A density missing from a map
 * reads 0 for sizes and null for names, with no fallback to a neighbouring density.
 */
#include "shared/vxcc/style/IconStyle.h"

namespace {

int32_t valueFor(const std::map<int32_t, int32_t>& values, int32_t density) {
  const auto found = values.find(density);
  return found == values.end() ? 0 : found->second;
}

}  // namespace

int32_t IconStyle::widthFor(int32_t density) const {
  return valueFor(widths, density);
}

int32_t IconStyle::heightFor(int32_t density) const {
  return valueFor(heights, density);
}

const std::string* IconStyle::fileNameFor(int32_t density) const {
  const auto found = fileNames.find(density);
  return found == fileNames.end() ? nullptr : &found->second;
}
