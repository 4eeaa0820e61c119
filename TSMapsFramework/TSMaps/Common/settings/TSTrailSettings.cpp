/*
 * Formats the trail settings as one line, with the colour first rendered as its own text.
 */
#include "TSMapsFramework/TSMaps/Common/settings/TSTrailSettings.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

std::string TSTrailSettings::description() const {
  // %g drops trailing zeros, so an alpha of 1 prints as "1" and 0.5 prints as "0.5".
  const std::string color =
      tsFormat("RGBA(%g,%g,%g,%g)", color_.red, color_.green, color_.blue, color_.alpha);
  return tsFormat("Dotted:%d ; Color: %s ; Width:%d", dotted_ ? 1 : 0, color.c_str(),
                  static_cast<int>(width_));
}
