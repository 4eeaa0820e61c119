#pragma once

#include <memory>
#include <string>

#include "shared/vxcc/base/PeriodicThread.h"

// A renderer background layer's loader thread (world textures, the globe): started with
// the layer's loader function, woken when the view needs new images, joined on stop.
class BackgroundLayerWorker {
 public:
  using Loader = PeriodicThread::Body;

  explicit BackgroundLayerWorker(std::string name);
  ~BackgroundLayerWorker();
  BackgroundLayerWorker(const BackgroundLayerWorker&) = delete;
  BackgroundLayerWorker& operator=(const BackgroundLayerWorker&) = delete;

  // Starts the thread with the loader; false when it runs already or cannot start.
  bool start(Loader loader);
  void wakeUp();
  void stop();
  bool running() const;

 private:
  std::string name_;
  std::unique_ptr<PeriodicThread> thread_;
};
