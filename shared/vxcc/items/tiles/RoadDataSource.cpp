#include "shared/vxcc/items/tiles/RoadDataSource.h"

#include <array>

#include "shared/vxcc/data/access/MapAccess.h"

namespace {

// Texts are read into a buffer of this size; longer ones are cut.
constexpr std::size_t kTextBufferBytes = 1024;
// Components of the text downloads the road build queues.
constexpr uint8_t kTextComponents = 255;

}  // namespace

RoadDataSource RoadDataSource::fromMapAccess(MapAccess* access) {
  RoadDataSource source;
  source.attributes = [access](std::size_t slot) {
    return access != nullptr ? access->getAttributes(slot) : RoadAttributeTable{};
  };
  source.readText = [access](std::size_t slot, uint32_t textId, std::string& text,
                             bool& missing) {
    missing = false;
    text.clear();
    if (access == nullptr) {
      return false;
    }
    std::array<char, kTextBufferBytes> buffer{};
    if (!access->readTextBucket(slot, textId, kTextComponents, buffer.data(), buffer.size(),
                                missing)) {
      return false;
    }
    buffer.back() = '\0';
    text = buffer.data();
    return true;
  };
  source.trafficInfo = [access](uint32_t tileId, int zoom) {
    return access != nullptr ? access->getTileTrafficInfo(tileId, zoom) : nullptr;
  };
  return source;
}
