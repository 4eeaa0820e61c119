/*
 * Builds a fully populated engine route state located in Monaco, with a current right-turn advice
 * 300 m ahead and a following keep-left advice.
 */
#pragma once

#include "shared/vxcc/positioning/following/VXRouteState.h"

// A route state in Monaco, ahead of a right turn into a second street.
inline VXRouteState monacoRouteState() {
  VXRouteState state;
  state.distanceToDestination = 1234.9;
  state.currentSpeed = 12.5;
  state.currentSpeedLimit = 13.9;
  state.countryCode = "MC";
  // viaPoints holds one default-constructed entry.
  state.viaPoints.resize(1);
  // Writing through a reference fills the state's own advice in place.
  VXAdviceInfoExport& current = state.currentAdvice;
  current.type = 13;
  current.timeToDestination = 140;
  current.distanceToManeuver = 300;
  current.maneuverIndex = 2;
  current.streetName = "Boulevard Albert 1er";
  current.nextStreetName = "Avenue d'Ostende";
  current.maneuverRoadType = 3;
  current.nextRoadType = 4;
  current.direction = 2;
  current.audioText = "In 300 metres turn right";
  current.audioTokens = {"in", "300", "metres", "right"};
  VXAdviceInfoExport& next = state.nextAdvice;
  next.type = 12;
  next.maneuverIndex = 3;
  next.distanceToManeuver = 500;
  next.nextStreetName = "Quai Antoine 1er";
  next.nextRoadType = 5;
  next.direction = 6;
  next.audioText = "Then keep left";
  return state;
}
