#pragma once

#include "shared/vxcc/items/labels/BadgePopupSink.h"

class RoadLabels;

// While street names are shown as pop-ups, the road badges become pop-up entries of the
// pop-up label object: the number as the entry's text on the badge's shield cell, kept with
// its Mercator anchor, so that the entries are placed with the names and avoid them.
class PopupBadgeEntries : public BadgePopupSink {
 public:
  explicit PopupBadgeEntries(RoadLabels& popups) : popups_(popups) {}

  void addPopupBadge(vec2<float> anchor, const BadgeText& badge) override;

 private:
  RoadLabels& popups_;
};
