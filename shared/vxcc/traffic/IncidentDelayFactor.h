#pragma once

#include "shared/vxcc/traffic/Incident.h"
#include "shared/vxcc/traffic/TrafficSegmentRecord.h"

// How much an incident slows the road: its delay in seconds times a free-flow speed of about
// 130 km/h, over the metres it spans. 0 for a span of 10 m or less.
double incidentBaseDelayFactor(float delayMins, float delayKms);

// The factor an incident puts on one of its segments: −1 when it closes the road, otherwise
// the base factor times the part of the segment between its leading and trailing pieces
// without data.
double incidentSegmentDelayFactor(const Incident& incident, const TrafficSegmentRecord& segment);
