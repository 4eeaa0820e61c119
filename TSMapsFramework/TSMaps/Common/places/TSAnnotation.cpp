/*
 * Gives annotations defaults sized to the main screen's scale, and formats them for logs. Scale
 * exactly 1.0 counts as standard; any other scale takes the doubled sizes and the retina pin
 * image.
 */
#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSResourceBundle.h"
#include "platform/ui/Screen.h"

namespace {

bool standardResolution() {
  return platform::Screen::main().scale() == 1.0;
}

}  // namespace

TSAnnotation::TSAnnotation() : alignmentCoordinate_(defaultAlignmentCoordinate()) {}

platform::Point TSAnnotation::defaultAlignmentCoordinate() {
  return standardResolution() ? platform::Point{32, 32} : platform::Point{64, 64};
}

double TSAnnotation::defaultImageSize() {
  return standardResolution() ? 64 : 128;
}

std::string TSAnnotation::defaultImagePath() {
  // Being a static local, the path is fixed at the first call, even if the screen's scale changes
  // later.
  static const std::string path =
      (kitResourceBundlePath() / "MapResources" / "DayStyle" /
       (standardResolution() ? "icon_bluepin.png" : "icon_bluepin_retina.png"))
          .string();
  return path;
}

std::string TSAnnotation::description() const {
  const std::string type = tsFormat("Annotation type:%ld", static_cast<long>(annotationType_));
  // If latitude or longitude is exactly zero, the location part is left empty. For example, (0,
  // 12.5) gives "...; ; Min zoom level:4".
  const std::string location =
      location_.latitude == 0 || location_.longitude == 0
          ? std::string()
          : tsFormat("Location:(%f,%f)", location_.latitude, location_.longitude);
  return tsFormat("Annotation ID:%d; %s; %s; Min zoom level:%d", identifier_, type.c_str(),
                  location.c_str(), minZoomLevel_);
}
