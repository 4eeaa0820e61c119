#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/entitystore/ManagedObject.h"
#include "platform/location/Location.h"

// A handle on one stored spot. Two handles are equal when they hold the same object,
// which within one context means the same row.
class Spot {
 public:
  explicit Spot(platform::ManagedObjectPtr object) : object_(std::move(object)) {}

  const platform::ManagedObjectPtr& object() const { return object_; }

  // The stored value under an attribute name ("title", "cmsid", ...); absent for
  // unknown names.
  const platform::AttributeValue& value(std::string_view key) const;
  // Text attributes; empty when absent.
  std::string text(std::string_view key) const;

  std::string cmsid() const { return text("cmsid"); }
  std::string title() const { return text("title"); }
  std::string subtitle() const { return text("subtitle"); }
  std::string activities() const { return text("activities"); }
  std::string imagelocation() const { return text("imagelocation"); }
  std::string website() const { return text("website"); }
  std::string food() const { return text("food"); }
  double latitude() const;
  double longitude() const;
  // Metres from the position of the last updateDistanceTo().
  double distance() const;

  // "Free" for the markers "#noprice#" and "#free#", else description, currency
  // symbol and price, blank-separated (absent parts as empty text).
  std::string priceString() const;
  // The web address without "http://" and, when it ends with "/", without the
  // slashes at either end.
  std::string websiteString() const;
  bool isRestaurant() const { return !food().empty(); }
  // The position, each coordinate first narrowed to single precision as the map
  // and the distances use it; a coordinate that is not finite or out of its range
  // (±90, ±180) reads as 0.
  platform::Location locationObject() const;
  // The distance to `location`, or the largest double without one.
  void updateDistanceTo(const std::optional<platform::Location>& location);

  bool operator==(const Spot& other) const { return object_ == other.object_; }

 private:
  double number(std::string_view key) const;

  platform::ManagedObjectPtr object_;
};
