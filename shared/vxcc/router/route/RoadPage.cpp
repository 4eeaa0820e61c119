/*
 * Builds route pages with room for two segments, and prunes cross pages that another page already
 * covers.
 */
#include "shared/vxcc/router/route/RoadPage.h"

RoadPage::RoadPage() {
  segDirs.reserve(2);
  segTimes.reserve(2);
}

void RoadPage::removeKnownPages(const RoadPage& other) {
  crossPages.erase(other.page);
  for (const int32_t known : other.crossPages) {
    crossPages.erase(known);
  }
}
