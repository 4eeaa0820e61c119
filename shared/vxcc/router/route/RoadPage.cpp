#include "shared/vxcc/router/route/RoadPage.h"

RoadPage::RoadPage() {
  segDirs.reserve(2);
  segTimes.reserve(2);
}
