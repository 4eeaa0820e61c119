/*
 * Spot reads typed attributes from its managed object, and a missing or wrongly typed value reads
 * as empty text or 0. Price, website and location are then formatted for display. updateDistanceTo
 * writes "distance" back into the same object, and distance() reads it from there.
 */
#include "app/core/Spot.h"

#include <cmath>
#include <limits>

#include "platform/text/UnicodeText.h"

namespace {

void removeAll(std::string& text, std::string_view part) {
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
    text.erase(at, part.size());
  }
}

// A coordinate narrowed to single precision; one that is not finite or lies beyond
// `limit` degrees reads as 0, so that no conversion leaves float's range and no NaN
// reaches a distance or the map.
double singlePrecisionDegrees(double degrees, double limit) {
  if (!std::isfinite(degrees) || std::fabs(degrees) > limit) {
    return 0;
  }
  // Narrowing rounds to the nearest float; for example, a latitude of 91 or NaN reads as 0.
  return static_cast<double>(static_cast<float>(degrees));
}

}  // namespace

const platform::AttributeValue& Spot::value(std::string_view key) const {
  return object_->value(key);
}

std::string Spot::text(std::string_view key) const {
  // A value that is not a string reads as empty text, never an error.
  const auto* text = std::get_if<std::string>(&object_->value(key));
  return text == nullptr ? std::string() : *text;
}

double Spot::number(std::string_view key) const {
  const auto* real = std::get_if<double>(&object_->value(key));
  return real == nullptr ? 0 : *real;
}

double Spot::latitude() const {
  return number("latitude");
}
double Spot::longitude() const {
  return number("longitude");
}
double Spot::distance() const {
  return number("distance");
}

std::string Spot::priceString() const {
  const std::string price = text("price");
  // Either marker anywhere in the price, in any case, makes the spot "Free".
  if (platform::containsIgnoringCaseAndDiacritics(price, "#noprice#") ||
      platform::containsIgnoringCaseAndDiacritics(price, "#free#")) {
    return "Free";
  }
  const std::string currency = text("currency");
  std::string symbol = currency;
  // Two entity spellings and one other entity are replaced by fixed symbol bytes; any other
  // currency text is shown as it is.
  if (currency == "&euro;" || currency == "&#8364;") {
    symbol = "\xE2\x82\xAC";
  } else if (currency == "&#163;") {
    symbol = "\xC2\xA3";
  }
  // "From", "USD" and "10" give "From USD 10"; empty parts still leave their spaces.
  return text("pricedescription") + " " + symbol + " " + price;
}

std::string Spot::websiteString() const {
  std::string address = website();
  removeAll(address, "http://");
  // Slashes are trimmed only when the text ends in one, and then from both ends; "a.com//" gives
  // "a.com", and text made only of slashes gives empty text.
  if (!address.empty() && address.back() == '/') {
    const auto first = address.find_first_not_of('/');
    if (first == std::string::npos) {
      return {};
    }
    address = address.substr(first, address.find_last_not_of('/') - first + 1);
  }
  return address;
}

platform::Location Spot::locationObject() const {
  return platform::Location{singlePrecisionDegrees(latitude(), 90),
                            singlePrecisionDegrees(longitude(), 180)};
}

void Spot::updateDistanceTo(const std::optional<platform::Location>& location) {
  // Without a location, the distance becomes the largest double, above any real distance.
  object_->setValue("distance", location ? locationObject().distanceFrom(*location)
                                         : std::numeric_limits<double>::max());
}
