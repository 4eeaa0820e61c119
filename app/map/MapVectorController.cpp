#include "app/map/MapVectorController.h"

#include <mutex>

namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::weak_ptr<MapVectorController>& sharedController() {
  static std::weak_ptr<MapVectorController> controller;
  return controller;
}

}  // namespace

MapVectorController::MapVectorController() {
  setTitle("Map");
}

MapVectorController::~MapVectorController() = default;

std::shared_ptr<MapVectorController> MapVectorController::sharedMapController() {
  std::lock_guard lock(sharedMutex());
  return sharedController().lock();
}

std::shared_ptr<MapVectorController> MapVectorController::create() {
  auto controller = std::make_shared<MapVectorController>();
  std::lock_guard lock(sharedMutex());
  sharedController() = controller;
  return controller;
}
