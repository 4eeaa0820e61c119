#pragma once

#include "shared/vxcc/advice/StreetNames.h"
#include "shared/vxcc/advice/TsAdviceGenerator.h"
#include "shared/vxcc/advice/crossings/TurnAngle.h"
#include "shared/vxcc/base/projection/Mercator.h"

class CRoute;

// What one call of the advice generator works on while it holds the route's read lock: the
// voice taken at the start of the advance or list, the route, the turn measurements' view of
// both, the texts fetched from the map meanwhile and the position of the fix.
struct TsAdviceGenerator::Pass {
  const AdviceVoice& voice;
  CRoute& route;
  TurnContext turns;
  RouteItemTexts texts;
  MercatorPosition position;
  bool simplifiedDestination = false;
};
