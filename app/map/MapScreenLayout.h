#pragma once

#include <memory>

namespace platform {
class LayoutOwner;
class View;
}  // namespace platform

// The map screen's layout "MapVectorController": the screen's own view, the two callouts
// with their labels and the selected callout's closing control, and the locate-me item,
// wired to the screen's actions.
class MapScreenLayout {
 public:
  // Registers the layout with the toolkit's registry; again is harmless.
  static void registerLayout();
  static std::shared_ptr<platform::View> build(platform::LayoutOwner* owner);
};
