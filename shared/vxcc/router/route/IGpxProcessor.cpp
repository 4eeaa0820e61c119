/*
 * Keeps one process-wide processor factory behind a mutex. Setting it replaces the stored factory,
 * and making a processor copies the factory under the lock and then calls the copy.
 */
#include "shared/vxcc/router/route/IGpxProcessor.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& factoryMutex() {
  static std::mutex mutex;
  return mutex;
}

GpxProcessorFactory& installedFactory() {
  static GpxProcessorFactory factory;
  return factory;
}

}  // namespace

void setGpxProcessorFactory(GpxProcessorFactory factory) {
  std::lock_guard guard(factoryMutex());
  installedFactory() = std::move(factory);
}

std::shared_ptr<IGpxProcessor> makeGpxProcessor(MapAccess* mapAccess,
                                                const VxRouterInitParameters& routerParameters) {
  // Because the copy is called outside the lock, a running factory never blocks a concurrent
  // setGpxProcessorFactory.
  GpxProcessorFactory factory;
  {
    std::lock_guard guard(factoryMutex());
    factory = installedFactory();
  }
  return factory ? factory(mapAccess, routerParameters) : nullptr;
}
