/*
 * Turns the shared look into toolkit values: the bundled tiled background, the guide font at any
 * size, and a colour from an activity's four channels.
 */
#include "app/screens/GuideLook.h"

#include "app/core/DataManager.h"
#include "platform/ui/toolkit/Image.h"

platform::Fill guidePattern() {
  return platform::PatternColor{platform::Image::named("backgroundpattern.png")};
}

platform::Font guideFont(double pointSize) {
  return platform::Font(kGuideFontName, pointSize);
}

platform::Color colorFromActivityColor(const ActivityColor& color) {
  return platform::Color{color.red, color.green, color.blue, color.alpha};
}
