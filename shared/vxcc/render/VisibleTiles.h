#pragma once

#include "shared/vxcc/base/PeriodicThread.h"

// Chooses the tiles a frame needs on its selector worker; the renderer builds one per
// map version and drops it while versions switch.
class VisibleTiles {
 public:
  // Starts the selector worker.
  VisibleTiles();
  // Stops and joins the selector worker.
  ~VisibleTiles();
  VisibleTiles(const VisibleTiles&) = delete;
  VisibleTiles& operator=(const VisibleTiles&) = delete;

  void wakeSelector() { selector_.wakeUp(); }
  // Ends the selector worker and waits for it; the object stays until destroyed.
  void stopWorker() { selector_.stop(); }
  bool selectorRunning() const { return selector_.isRunning(); }

 private:
  PeriodicThread selector_;
};
