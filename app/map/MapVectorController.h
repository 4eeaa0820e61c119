#pragma once

#include <memory>

#include "platform/ui/toolkit/ViewController.h"

// The map screen of the guide's map tab. The map view comes with the map screen; here it
// is the tab's screen and the shared instance the other screens reach.
class MapVectorController : public platform::ViewController {
 public:
  MapVectorController();
  ~MapVectorController() override;
  const char* className() const override { return "MapVectorController"; }

  // The newest map screen; null when none lives.
  static std::shared_ptr<MapVectorController> sharedMapController();
  // Makes a map screen and keeps it as the shared instance.
  static std::shared_ptr<MapVectorController> create();
};
