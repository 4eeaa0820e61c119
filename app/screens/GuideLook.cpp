#include "app/screens/GuideLook.h"

#include "platform/ui/toolkit/Image.h"

platform::Fill guidePattern() {
  return platform::PatternColor{platform::Image::named("backgroundpattern.png")};
}

platform::Font guideFont(double pointSize) {
  return platform::Font(kGuideFontName, pointSize);
}
