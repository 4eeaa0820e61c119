#include "shared/vxcc/render/labels/PoiLayoutTables.h"

#include "shared/vxcc/style/StyleContent.h"

PoiLayoutTables::PoiLayoutTables() : iconValues(kCodes, 0) {
  candidates.reserve(kCandidateReserve);
  scratch.reserve(kCandidateReserve);
}

void PoiLayoutTables::clear() {
  for (const int32_t code : codes) {
    const auto index = static_cast<std::size_t>(code);
    laidOut[index] = false;
    styles[index].reset();
    iconValues[index] = 0;
  }
  // A grid may publish places of an earlier run's codes again.
  for (std::vector<IconRecord>& list : records) {
    list.clear();
  }
  codes.clear();
  present.fill(false);
  icons.clear();
  candidates.clear();
  scratch.clear();
  laidOutNames.clear();
  retainedAnchors.clear();
  customPlaces.clear();
  customPositions.clear();
  // Each tile unlocks before its handle goes.
  tiles.clear();
  style = nullptr;
  content.reset();
}
