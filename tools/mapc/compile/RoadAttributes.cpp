/*
 * Turns a road way's OSM tags and its context (type code, urban flag, bicycle-route membership)
 * into two fixed 8-byte records plus a few booleans the road compiler uses directly.
 * roadAttributesOf builds a 16-bit flag word from the oneway, junction, toll, bridge, tunnel,
 * layer, access, bicycle, foot and cycleway tags, parses maxspeed into one speed byte, and fills a
 * separate flag byte from route membership and the cycleway kind. Flags, speed, flag byte and type
 * code make the attribute record; a step count and a width/surface class make the bike record. The
 * helpers parse numbers strictly and map tag values to small classes.
 */
#include "tools/mapc/compile/RoadAttributes.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "tools/mapc/compile/TagValue.h"

namespace mapc {

namespace {

// Bits of the 16-bit flag word; its low byte becomes record[0] and its high byte record[1].
constexpr uint16_t kOneWay = 0x0001;
constexpr uint16_t kRoundabout = 0x0002;
constexpr uint16_t kToll = 0x0008;
constexpr uint16_t kBridge = 0x0010;
constexpr uint16_t kTunnel = 0x0020;
constexpr uint16_t kUrbanClass1 = 0x0040;
constexpr uint16_t kCarsAllowed = 0x0100;
constexpr uint16_t kBicyclesForbidden = 0x0200;
constexpr uint16_t kPedestriansAllowed = 0x0400;
constexpr uint16_t kOneWayForBicycles = 0x0800;
constexpr uint16_t kBicycleInfrastructure = 0x1000;
constexpr uint16_t kSpeedInMph = 0x8000;

// Bit of the separate flag byte (record[3]); the cycleway kind below sets one of that byte's upper
// bits.
constexpr uint8_t kBicycleRouteMember = 0x08;

// Type codes that can carry cars. Only these can get kCarsAllowed, and only when no access tag
// closes them.
bool isDrivable(uint16_t type) {
  switch (type) {
    case 9:
    case 10:
    case 12:
    case 13:
    case 14:
    case 17:
    case 18:
    case 19:
    case 21:
    case 22:
    case 24:
    case 25:
    case 26:
    case 27:
    case 5:
    case 310:
      return true;
    default:
      return false;
  }
}

// A whole decimal number at the start of `text` (leading blanks allowed); -1 when there
// is none or it passes `limit`.
long leadingNumber(const char* text, long limit, const char** rest) {
  // Only spaces are skipped here, not tabs.
  while (*text == ' ') {
    ++text;
  }
  // Signs are rejected so that "-5" or "+5" give -1; strtol would otherwise accept them. `rest` is
  // left untouched on failure, so the caller must preset it.
  if (*text == '-' || *text == '+') {
    return -1;
  }
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Worked cases: "50 mph" gives 50 with rest " mph"; "300" with limit 255 gives -1; "fast" gives
  // -1 since no digit is read.
  if (end == text || value > limit) {
    return -1;
  }
  *rest = end;
  return value;
}

// The whole string must be a number: "3" gives 3, "-1" gives -1, "1;2" or an empty string gives 0.
// A missing or non-numeric layer therefore counts as 0, which makes neither a bridge nor a tunnel.
long signedNumber(const char* text) {
  if (text == nullptr) {
    return 0;
  }
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (end == text || *end != '\0') ? 0 : value;
}

// Width in metres to a class: under 2 gives 1, 2 to 4 inclusive gives 2, above 4 gives 3. Trailing
// text is not checked, so "3 m" parses as 3 (class 2). An unparsable or non-positive width gives
// 0.
uint8_t widthClass(const char* width) {
  if (width == nullptr) {
    return 0;
  }
  char* end = nullptr;
  const double metres = std::strtod(width, &end);
  if (end == width || metres <= 0) {
    return 0;
  }
  return metres < 2 ? 1 : metres <= 4 ? 2 : 3;
}

// Surface classes 1 to 4 fill bits 2–4 of the bike class byte; any other surface value gives 0.
uint8_t surfaceClass(const char* surface) {
  if (isOneOf(surface, {"compacted", "fine_gravel"})) {
    return 1;
  }
  if (isOneOf(surface, {"gravel", "pebblestone"})) {
    return 2;
  }
  if (isOneOf(surface, {"unpaved", "dirt", "ground"})) {
    return 3;
  }
  if (isOneOf(surface, {"sand", "mud", "grass"})) {
    return 4;
  }
  return 0;
}

}  // namespace

// Each flag is decided on its own, so one way can carry both kBridge and kTunnel, e.g. a bridge
// tag together with a negative layer.
RoadAttributes roadAttributesOf(const OsmTags& tags, const RoadContext& context) {
  RoadAttributes out;
  const uint16_t type = context.type;
  const char* oneway = tags.get("oneway");
  const bool roundabout = isOneOf(tags.get("junction"), {"roundabout"});
  // Only "-1" reverses. It also sets kOneWay below, and the caller then flips the geometry so the
  // allowed direction follows the written order.
  out.reversed = isOneOf(oneway, {"-1"});
  uint16_t flags = 0;
  // Types 9 and 10 are one-way whatever their tags say; a roundabout is one-way even without an
  // oneway tag.
  if (isOneOf(oneway, {"yes", "1", "true", "-1"}) || roundabout || type == 9 || type == 10) {
    flags |= kOneWay;
  }
  if (roundabout) {
    flags |= kRoundabout;
  }
  if (isOneOf(tags.get("toll"), {"yes"})) {
    flags |= kToll;
  }
  const long layer = signedNumber(tags.get("layer"));
  // Only the presence of a bridge or tunnel tag is tested, not its value; a positive or negative
  // layer sets the flag too.
  if (tags.get("bridge") != nullptr || layer > 0) {
    flags |= kBridge;
  }
  if (tags.get("tunnel") != nullptr || layer < 0) {
    flags |= kTunnel;
  }
  if (context.urban) {
    flags |= kUrbanClass1;
  }
  // Any of the three tags set to "no" or "private" closes the road to cars.
  const bool closedToCars = isOneOf(tags.get("access"), {"no", "private"}) ||
                            isOneOf(tags.get("motor_vehicle"), {"no", "private"}) ||
                            isOneOf(tags.get("motorcar"), {"no", "private"});
  if (isDrivable(type) && !closedToCars) {
    flags |= kCarsAllowed;
    out.carsAllowed = true;
  }
  const char* bicycle = tags.get("bicycle");
  // Bicycles are forbidden on an explicit bicycle=no, always on types 9, 10 and 30, and on type 29
  // unless bicycle=yes.
  if (isOneOf(bicycle, {"no"}) || type == 9 || type == 10 || type == 30 ||
      (type == 29 && !isOneOf(bicycle, {"yes"}))) {
    flags |= kBicyclesForbidden;
  }
  // A missing foot tag counts as allowed; only foot=no or types 9, 10, 24 and 25 clear the flag.
  if (!isOneOf(tags.get("foot"), {"no"}) && type != 9 && type != 10 && type != 24 && type != 25) {
    flags |= kPedestriansAllowed;
  }
  if (isOneOf(tags.get("oneway:bicycle"), {"yes"})) {
    flags |= kOneWayForBicycles;
  }
  const char* cycleway = tags.get("cycleway");
  // Any cycleway value counts here, whatever it is.
  if (type == 4 || cycleway != nullptr || isOneOf(bicycle, {"designated"})) {
    flags |= kBicycleInfrastructure;
  }

  // Speed stays 0 when maxspeed is missing, not a leading number, zero, above 255, or in another
  // unit. For example, "50" gives 50 km/h, "30 mph" gives 30 with kSpeedInMph, and "none" or "50
  // knots" give 0.
  uint8_t speed = 0;
  if (const char* maxspeed = tags.get("maxspeed")) {
    const char* rest = maxspeed;
    const long value = leadingNumber(maxspeed, 255, &rest);
    if (value > 0) {
      while (*rest == ' ') {
        ++rest;
      }
      // rest points just past the digits, so "30mph" and "30 mph" both match.
      if (std::strcmp(rest, "mph") == 0) {
        speed = static_cast<uint8_t>(value);
        flags |= kSpeedInMph;
        out.speedInMph = true;
      } else if (*rest == '\0' || std::strcmp(rest, "km/h") == 0 || std::strcmp(rest, "kmh") == 0) {
        speed = static_cast<uint8_t>(value);
      }
    }
  }

  uint8_t flagByte = 0;
  if (context.bicycleRoute) {
    flagByte |= kBicycleRouteMember;
  }
  // At most one cycleway bit is set, and the first matching value wins; "lane" sets 0x10.
  if (isOneOf(cycleway, {"lane"})) {
    flagByte |= 0x10;
  } else if (isOneOf(cycleway, {"track"})) {
    flagByte |= 0x20;
  } else if (isOneOf(cycleway, {"shared_lane"})) {
    flagByte |= 0x40;
  } else if (isOneOf(cycleway, {"opposite", "opposite_lane"})) {
    flagByte |= 0x80;
  }

  // Layout: bytes 0–1 hold the flags little-endian, byte 2 the speed, byte 3 the flag byte, bytes
  // 4–5 the type little-endian, and bytes 6–7 are zero. Type 310 (0x136), for example, is written
  // as 0x36, 0x01.
  out.record = {
      static_cast<uint8_t>(flags & 0xFF), static_cast<uint8_t>(flags >> 8), speed, flagByte,
      static_cast<uint8_t>(type & 0xFF),  static_cast<uint8_t>(type >> 8),  0,     0};

  uint16_t steps = 0;
  // A step count is kept only for type 30, and only in 1..65535; anything else stays 0.
  if (type == 30) {
    const long count = signedNumber(tags.get("step_count"));
    steps = count > 0 && count <= 0xFFFF ? static_cast<uint16_t>(count) : 0;
  }
  // The width class takes bits 0–1 and the surface class bits 2–4. A 3 m gravel way gives 2 | 2 <<
  // 2 = 0x0A.
  const uint8_t classByte =
      static_cast<uint8_t>(widthClass(tags.get("width")) | surfaceClass(tags.get("surface")) << 2);
  // A way with no steps, width or surface yields an all-zero bike record, which the road compiler
  // interns first and so gives index 0.
  out.bikeRecord = {static_cast<uint8_t>(steps & 0xFF),
                    static_cast<uint8_t>(steps >> 8),
                    classByte,
                    0,
                    0,
                    0,
                    0,
                    0};
  return out;
}

}  // namespace mapc
