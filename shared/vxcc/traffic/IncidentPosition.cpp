/*
 * Places an incident from degrees: it keeps them as floats and stores the gpsToMercator position
 * narrowed to int32 by saturatingTruncate.
 */
#include "shared/vxcc/traffic/IncidentPosition.h"

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"

void placeIncident(Incident& incident, double longitude, double latitude) {
  incident.longitude = static_cast<float>(longitude);
  incident.latitude = static_cast<float>(latitude);
  const vec2<double> position = gpsToMercator(longitude, latitude);
  incident.x = saturatingTruncate(position.x);
  incident.y = saturatingTruncate(position.y);
}
