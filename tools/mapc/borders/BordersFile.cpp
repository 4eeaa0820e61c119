/*
 * Turns border polylines in degrees into the bytes of the engine's borders file. globePoint maps
 * each longitude and latitude onto a sphere of kGlobeRadius in the mesh's axes. encodeBordersFile
 * then writes a count, and per polyline a zero, a point count and three floats per point.
 */
#include "tools/mapc/borders/BordersFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace mapc {

namespace {

// Emits the lowest byte first, so 0x11223344 is written as 44 33 22 11 whatever the host's byte
// order.
void appendWord(std::string& bytes, uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((word >> shift) & 0xffu));
  }
}

void appendFloat(std::string& bytes, float value) {
  uint32_t word = 0;
  std::memcpy(&word, &value, sizeof word);
  appendWord(bytes, word);
}

}  // namespace

std::array<float, 3> globePoint(double longitude, double latitude) {
  constexpr double kPi = std::numbers::pi;
  // The globe's mesh puts the north pole at −z and longitude −180 on +x.
  const double polar = (90.0 - latitude) / 180.0 * kPi - kPi / 2.0;
  const double azimuth = (longitude + 180.0) / 360.0 * 2.0 * kPi;
  // Latitude 90 gives polar −π/2 and so z = −R at the north pole; longitude −180 gives azimuth 0,
  // the +x side.
  return {static_cast<float>(kGlobeRadius * std::cos(azimuth) * std::cos(polar)),
          static_cast<float>(kGlobeRadius * std::sin(azimuth) * std::cos(polar)),
          static_cast<float>(kGlobeRadius * std::sin(polar))};
}

std::string encodeBordersFile(const std::vector<LonLatPolyline>& polylines) {
  std::string bytes;
  appendWord(bytes, static_cast<uint32_t>(polylines.size()));
  for (const LonLatPolyline& polyline : polylines) {
    appendWord(bytes, 0);
    appendWord(bytes, static_cast<uint32_t>(polyline.size()));
    for (const LonLat& point : polyline) {
      for (const float coordinate : globePoint(point.longitude, point.latitude)) {
        appendFloat(bytes, coordinate);
      }
    }
  }
  return bytes;
}

}  // namespace mapc
