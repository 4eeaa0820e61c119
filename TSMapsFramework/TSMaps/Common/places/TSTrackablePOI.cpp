/*
 * Formats a trackable place for logs: id, type, coordinate, heading to one decimal, street name
 * and speed limit. The user information is left out.
 */
#include "TSMapsFramework/TSMaps/Common/places/TSTrackablePOI.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

std::string TSTrackablePOI::description() const {
  return tsFormat("ID:%i ; Type:%i ; Coordinate:(%f,%f) ; Heading:%.1f ; Street:%s Speed limit:%d",
                  poiID_, type_, coordinate_.latitude, coordinate_.longitude, heading_,
                  streetName_.c_str(), speedLimit_);
}
