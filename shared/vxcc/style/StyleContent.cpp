/*
 * Exact-key lookups into a loaded content; an absent key gives null and inserts nothing.
 */
#include "shared/vxcc/style/StyleContent.h"

std::shared_ptr<const VXStyle> StyleContent::find(bool attributes, uint16_t code,
                                                  uint16_t zoom) const {
  const RecordMap& map = records(attributes);
  // The code sits in the high 16 bits, so code 5 at zoom 3 is key 0x50003.
  const auto found = map.find(recordKey(code, zoom));
  return found == map.end() ? nullptr : found->second;
}

std::shared_ptr<const IconStyle> StyleContent::texture(uint16_t id) const {
  const auto found = textures.find(id);
  return found == textures.end() ? nullptr : found->second;
}
