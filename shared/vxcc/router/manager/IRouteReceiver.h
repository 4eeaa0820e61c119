#pragma once

// What the route manager tells the party that follows its routes (the map matcher),
// which it cannot include.
class IRouteReceiver {
 public:
  virtual ~IRouteReceiver() = default;
  // A route this receiver asked for has been signalled.
  virtual void onRouteSignaled() = 0;
  // After a reroute for a traffic change: the followed route's remaining time at the
  // traveller's position and the new route's duration, in seconds.
  virtual void onRouteTrafficUpdate(float remainingTime, float newDuration) = 0;
};
