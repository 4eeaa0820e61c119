/*
 * Formats a custom place for logs: id, latitude and longitude with six decimals, category, minimum
 * zoom and type. The int fields are cast to long to match %ld.
 */
#include "TSMapsFramework/TSMaps/Common/places/TSMapCustomPOI.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

std::string TSMapCustomPOI::description() const {
  return tsFormat("ID:%d Coordinate:(%f,%f) Category ID:%ld Zoom level:%d Type:%ld", identifier_,
                  coordinate_.latitude, coordinate_.longitude, static_cast<long>(categoryID_),
                  minZoomLevel_, static_cast<long>(type_));
}
