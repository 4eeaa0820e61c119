/*
 * Holds one traffic change of the followed route: the current route's duration before and after
 * the change, and the duration of a new route. The kind of change is a plain int.
 */
#pragma once

#include <memory>
#include <utility>

// A change of route durations caused by traffic, reported to the navigation delegate.
class TSRouteTrafficUpdate {
 public:
  static std::shared_ptr<TSRouteTrafficUpdate> routeTrafficUpdate() {
    return std::make_shared<TSRouteTrafficUpdate>();
  }

  int type() const { return type_; }
  void setType(int value) { type_ = value; }
  int oldDurationOfCurrentRoute() const { return oldDurationOfCurrentRoute_; }
  void setOldDurationOfCurrentRoute(int value) { oldDurationOfCurrentRoute_ = value; }
  int newDurationOfCurrentRoute() const { return newDurationOfCurrentRoute_; }
  void setNewDurationOfCurrentRoute(int value) { newDurationOfCurrentRoute_ = value; }
  int durationOfNewRoute() const { return durationOfNewRoute_; }
  void setDurationOfNewRoute(int value) { durationOfNewRoute_ = value; }

 private:
  // A fresh update reads type 5, not 0, until setType runs. The durations start at 0.
  int type_ = 5;
  int oldDurationOfCurrentRoute_ = 0;
  int newDurationOfCurrentRoute_ = 0;
  int durationOfNewRoute_ = 0;
};
