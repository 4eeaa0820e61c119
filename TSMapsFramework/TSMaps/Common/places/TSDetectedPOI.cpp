/*
 * Formats a detected place's id, distance and reference distance for logs, ending with a newline.
 */
#include "TSMapsFramework/TSMaps/Common/places/TSDetectedPOI.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

std::string TSDetectedPOI::description() const {
  return tsFormat("Poi id: %d; Distance: %d;Reference distance: %d\n", poiID_, distance_,
                  referenceDistance_);
}
