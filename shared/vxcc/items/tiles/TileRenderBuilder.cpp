/*
 * Builds the road data source from the map access, and keeps the place-kind bits and the
 * style-switch flag that builds read across threads.
 */
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"

TileRenderBuilder::TileRenderBuilder(StyleCollectionSlot* style, MapAccess* mapAccess)
    : roadData(RoadDataSource::fromMapAccess(mapAccess)), style_(style), mapAccess_(mapAccess) {}

void TileRenderBuilder::setPOIViewState(bool first, bool second, bool third) {
  uint32_t bits = 0;
  if (first) {
    bits |= kFirstPlaceKind;
  }
  if (second) {
    bits |= kSecondPlaceKind;
  }
  if (third) {
    bits |= kThirdPlaceKind;
  }
  // kAllPlaceKinds is added only when all three kinds are shown: (true, true, true) stores 1|2|4|8
  // = 15, while (true, false, true) stores 5.
  if (first && second && third) {
    bits |= kAllPlaceKinds;
  }
  poiViewBits_.store(bits);
}

void TileRenderBuilder::setStyleSwitching(bool switching) {
  // Taken under switchLock so a build holding it and calling styleSwitchingLocked sees a value
  // that cannot change mid-check.
  std::lock_guard lock(switchLock);
  styleSwitching_ = switching ? 1 : 0;
}

bool TileRenderBuilder::styleSwitching() {
  std::lock_guard lock(switchLock);
  return styleSwitching_ != 0;
}
