/*
 * Builds the upload form of one trip chunk. `build` takes the uri from `uriFor` and, for chunk 0
 * only, the styled JSON trip description from `initTripJson`. It then writes the samples as
 * pipe-separated text lines, one per sample, leaving out any sample with a value that is not
 * finite. Barometer lines go into the same text as accelerations, behind a "Barometer data" header
 * line; the cache merge splits that text at this header. Mode and routing profile come from
 * `hasRoute` first, and from `navigationMode` only when there is no route.
 */
#include "shared/vxcc/fcd/FcdPacket.h"

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <vector>

#include <json/value.h>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/text/AppendFormatted.h"
#include "shared/vxcc/base/text/TextUtils.h"
#include "shared/vxcc/fcd/FcdStyledJson.h"

namespace {

// The same text goes into both the query and the init JSON, so the two always agree.
constexpr const char* kProtocolVersion = "5.0";
// Bytes of a query value that stay as they are; the rest is percent-encoded.
constexpr const char* kKeptInQuery = "-_.~/";

// Percent-encodes every byte outside `kKeptInQuery`, so a '&' or '=' in a name cannot break the
// query.
std::string encoded(const std::string& text) {
  std::string out;
  urlEncode(text, out, kKeptInQuery);
  return out;
}

// False at the first NaN or infinity; an empty list counts as finite.
bool allFinite(std::initializer_list<float> values) {
  for (const float value : values) {
    if (!std::isfinite(value)) {
      return false;
    }
  }
  return true;
}

// With a null list, returns a static empty vector so the appenders write nothing; the reference
// stays valid because the static lives for the whole program.
template <typename Sample>
const std::vector<Sample>& samplesOf(const std::vector<Sample>* list) {
  static const std::vector<Sample> kNone;
  return list != nullptr ? *list : kNone;
}

// A sample with a value that is not a finite number has no place in the service's line
// format ("nan" columns, or an integer column cast from infinity), so it is left out.
void appendPositions(std::string& out, const std::vector<VxFcd::Location>& positions) {
  for (const VxFcd::Location& p : positions) {
    if (!allFinite({p.latitude, p.longitude, p.course, p.time, p.altitude, p.speed})) {
      continue;
    }
    // Course is truncated to an int and held at the int range; for example, 359.7 becomes 359.
    // Time keeps three decimals (12.3456 gives "12.346"), and altitude and speed keep two.
    appendFormatted(out, "%f|%f|%d|%.03f|%d|%.02f|%d|%.02f\n", p.latitude, p.longitude,
                    saturatingTruncate(p.course), p.time, p.horizontalAccuracy, p.altitude,
                    p.verticalAccuracy, p.speed);
  }
}

void appendAccelerations(std::string& out,
                         const std::vector<VxFcd::Acceleration>& accelerations) {
  for (const VxFcd::Acceleration& a : accelerations) {
    if (!allFinite({a.x, a.y, a.z, a.fourth, a.fifth, a.sixth, a.time})) {
      continue;
    }
    // The fourth to sixth values are truncated to ints and held at the int range, while x, y, z
    // and time keep six decimals.
    appendFormatted(out, "%f|%f|%f|%d|%d|%d|%f\n", a.x, a.y, a.z, saturatingTruncate(a.fourth),
                    saturatingTruncate(a.fifth), saturatingTruncate(a.sixth), a.time);
  }
}

void appendBarometerBlock(std::string& out,
                          const std::vector<VxFcd::BarometerData>& barometer) {
  // The header is written just before the first finite sample, so an empty list, or one with no
  // finite samples, adds no header at all.
  bool headerWritten = false;
  for (const VxFcd::BarometerData& b : barometer) {
    if (!allFinite({b.altitude, b.time})) {
      continue;
    }
    if (!headerWritten) {
      out += "Barometer data\n";
      headerWritten = true;
    }
    appendFormatted(out, "%.02f|%.03f\n", b.altitude, b.time);
  }
}

// A route always gives "navigation". Otherwise only the navigation modes 1, 2 and 4 have names; 3,
// for example, gives "undefined".
const char* modeName(const FcdTrip& trip) {
  if (trip.hasRoute) {
    return "navigation";
  }
  switch (trip.navigationMode) {
    case 4:
      return "freewalk";
    case 2:
      return "freebike";
    case 1:
      return "freedrive";
    default:
      return "undefined";
  }
}

const char* routingProfileName(const FcdTrip& trip) {
  if (trip.hasRoute) {
    static constexpr const char* kRouteModes[] = {
        "carShortest", "carFastest", "carFastestOsmPlus", "pedestrian",
        "bikeFast",    "bikeShort",  "bikeQuiet"};
    // The bound check keeps the index inside the seven names; for example, routeMode 2 gives
    // "carFastestOsmPlus", while -1 or 7 gives "undefined".
    const bool known = trip.routeMode >= 0 && trip.routeMode < int32_t{std::size(kRouteModes)};
    return known ? kRouteModes[trip.routeMode] : "undefined";
  }
  switch (trip.navigationMode) {
    case 4:
      return "pedestrian";
    case 2:
      return "bike";
    case 1:
      return "car";
    default:
      return "undefined";
  }
}

}  // namespace

std::shared_ptr<FcdPacket> FcdPacket::build(const FcdTrip& trip, int32_t chunkId,
                                            bool roadSignActive,
                                            const VXFcdInitParams& parameters,
                                            const FcdCollectedData& data) {
  // Signs and images stay empty in a built packet; only a cache merge fills them.
  auto packet = std::make_shared<FcdPacket>();
  packet->uri = uriFor(parameters, trip.tripId, chunkId);
  // Later chunks leave initTrip empty, so only the first chunk of a trip describes it.
  if (chunkId == 0) {
    packet->initTrip = initTripJson(trip, roadSignActive, parameters);
  }
  appendPositions(packet->positions, samplesOf(data.positions));
  appendAccelerations(packet->accelerations, samplesOf(data.accelerations));
  // Written after the acceleration lines on purpose: the file merge expects barometer lines behind
  // the header at the end of this text.
  appendBarometerBlock(packet->accelerations, samplesOf(data.barometer));
  return packet;
}

std::string FcdPacket::uriFor(const VXFcdInitParams& parameters, const std::string& tripId,
                              int32_t chunkId) {
  // serverUrl is used as given, so a trailing slash in it gives a double slash before
  // "fcdCollector".
  std::string uri = parameters.serverUrl;
  uri += "/fcdCollector/collect/json/1.0/";
  uri += parameters.language + "/" + parameters.pathSuffix + "?";
  // The versions go out as they are: the service reads them unencoded.
  uri += "appName=" + encoded(parameters.app.name);
  uri += "&appVer=" + parameters.app.version;
  uri += "&osName=" + encoded(parameters.device.osName);
  uri += "&osVer=" + parameters.device.osVersion;
  uri += "&tripId=" + encoded(tripId);
  // Written as a plain decimal, so a negative id would appear with its minus sign.
  uri += "&chunkId=" + std::to_string(chunkId);
  uri += "&protocolVersion=";
  uri += kProtocolVersion;
  return uri;
}

std::string FcdPacket::initTripJson(const FcdTrip& trip, bool roadSignActive,
                                    const VXFcdInitParams& parameters) {
  // Each member object is created by its first operator[] call.
  Json::Value root(Json::objectValue);
  Json::Value& app = root["app"];
  app["id"] = parameters.app.id;
  app["name"] = parameters.app.name;
  app["version"] = parameters.app.version;
  Json::Value& device = root["device"];
  device["maker"] = parameters.device.maker;
  device["model"] = parameters.device.model;
  // An orientation outside 0 to 4 is written as an empty string, not left out.
  device["orientation"] = orientationName(parameters.device.orientation);
  device["osName"] = parameters.device.osName;
  device["osVersion"] = parameters.device.osVersion;
  root["mode"] = modeName(trip);
  root["protocolVersion"] = kProtocolVersion;
  root["roadSignActive"] = roadSignActive;
  root["routingProfile"] = routingProfileName(trip);
  return fcdStyledJson(root);
}

std::string FcdPacket::orientationName(int32_t orientation) {
  static constexpr const char* kNames[] = {"UNKNOWN", "PORTRAIT", "LANDSCAPE_RIGHT",
                                           "UPSIDEDOWN", "LANDSCAPE_LEFT"};
  // Widening the table size to int32_t lets a negative orientation fail the check, so it cannot
  // wrap into a huge index.
  const bool known = orientation >= 0 && orientation < int32_t{std::size(kNames)};
  return known ? kNames[orientation] : "";
}
