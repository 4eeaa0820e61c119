#pragma once

#include "shared/vxcc/traffic/Incident.h"

// Sets the incident's degrees and its Mercator position computed from them (latitude held
// within 89.999 degrees of the equator, truncated to whole units, non-finite input to the
// nearest representable unit).
void placeIncident(Incident& incident, double longitude, double latitude);
