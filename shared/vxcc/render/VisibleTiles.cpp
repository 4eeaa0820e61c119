#include "shared/vxcc/render/VisibleTiles.h"

VisibleTiles::VisibleTiles() : selector_("tileSelector", PeriodicThread::kWakeOnly, nullptr) {
  selector_.start();
}

VisibleTiles::~VisibleTiles() {
  selector_.stop();
}
