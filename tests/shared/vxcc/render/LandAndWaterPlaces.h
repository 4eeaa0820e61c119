#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/VXStyle.h"

// Named places with the colour class any frame of the map must show there: land reads the
// style's land colour or one of its land-use colours (hill shading may darken or lighten
// them; the roads over the land count with them), never the water colour; water reads the
// water colour. Names and icons lie over the ground: the frames read are drawn without them.
enum class Ground { Land, Water };

// One place at one zoom; a place is checked at each zoom it has a row for.
struct LandAndWaterRow {
  const char* place;
  double latitude;
  double longitude;
  float zoom;
  Ground ground;
};

// The extract's own zooms, over its own areas.
inline constexpr LandAndWaterRow kLandAndWaterRows[] = {
    {"the Prince's Palace", 43.7314, 7.4201, 13.0f, Ground::Land},
    {"the Prince's Palace", 43.7314, 7.4201, 16.0f, Ground::Land},
    {"the Prince's Palace", 43.7314, 7.4201, 18.0f, Ground::Land},
    {"the Casino", 43.7393, 7.4286, 13.0f, Ground::Land},
    {"the Casino", 43.7393, 7.4286, 16.0f, Ground::Land},
    {"the Casino", 43.7393, 7.4286, 18.0f, Ground::Land},
    {"Beausoleil's church", 43.7448, 7.4274, 13.0f, Ground::Land},
    {"Beausoleil's church", 43.7448, 7.4274, 16.0f, Ground::Land},
    {"Beausoleil's church", 43.7448, 7.4274, 18.0f, Ground::Land},
    {"La Turbie", 43.7453, 7.4011, 13.0f, Ground::Land},
    {"La Turbie", 43.7453, 7.4011, 16.0f, Ground::Land},
    {"La Turbie", 43.7453, 7.4011, 18.0f, Ground::Land},
    {"the harbour of La Condamine", 43.7352, 7.4238, 13.0f, Ground::Water},
    {"the harbour of La Condamine", 43.7352, 7.4238, 16.0f, Ground::Water},
    {"the harbour of La Condamine", 43.7352, 7.4238, 18.0f, Ground::Water},
    {"the open sea south of Monaco", 43.7150, 7.4300, 13.0f, Ground::Water},
    {"the open sea south of Monaco", 43.7150, 7.4300, 16.0f, Ground::Water},
    {"the open sea south of Monaco", 43.7150, 7.4300, 18.0f, Ground::Water},
};

// Below the extract's zooms and beyond its box, over the world's land from the shoreline
// data: the globe at zoom 3, the world textures at zooms 6 and 9.
inline constexpr LandAndWaterRow kWorldLandAndWaterRows[] = {
    {"a point in the Sahara", 25.0, 10.0, 3.0f, Ground::Land},
    {"the middle of the Mediterranean", 35.0, 18.0, 3.0f, Ground::Water},
    {"a point in Corsica", 42.15, 9.1, 6.0f, Ground::Land},
    {"the sea between Corsica and the coast", 43.0, 8.5, 6.0f, Ground::Water},
    {"a point in Italy east of Menton", 43.85, 7.6, 9.0f, Ground::Land},
    {"the open sea 5 km south of Monaco", 43.685, 7.42, 9.0f, Ground::Water},
};

namespace land_and_water {

using Pixel = std::array<std::uint8_t, 4>;
using RGB = std::array<int, 3>;

inline RGB bytesOf(const GLColor& colour) {
  const auto byte = [](float channel) {
    return static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
  };
  return {byte(colour.r), byte(colour.g), byte(colour.b)};
}

inline RGB bytesOf(std::uint32_t packed) {
  return {static_cast<int>(packed >> 16 & 0xFF), static_cast<int>(packed >> 8 & 0xFF),
          static_cast<int>(packed & 0xFF)};
}

// A colour as a 5-6-5 texel of the world textures and the globe holds it, widened again.
inline RGB asSixteenBitTexel(const RGB& colour) {
  const auto widen = [](int value, int bits) {
    const int kept = value >> (8 - bits);
    return kept << (8 - bits) | kept >> (2 * bits - 8);
  };
  return {widen(colour[0], 5), widen(colour[1], 6), widen(colour[2], 5)};
}

inline bool within(const Pixel& pixel, const RGB& colour, int tolerance) {
  for (std::size_t c = 0; c < 3; ++c) {
    if (std::abs(pixel[c] - colour[c]) > tolerance) {
      return false;
    }
  }
  return true;
}

// The colour scaled by the factor that brings it nearest the pixel, within the range hill
// shading darkens or lightens the ground by.
inline bool shadedFrom(const Pixel& pixel, const RGB& colour) {
  constexpr int kTolerance = 10;
  double dot = 0.0;
  double square = 0.0;
  for (std::size_t c = 0; c < 3; ++c) {
    dot += pixel[c] * colour[c];
    square += colour[c] * colour[c];
  }
  const double factor = square > 0.0 ? std::clamp(dot / square, 0.7, 1.2) : 1.0;
  for (std::size_t c = 0; c < 3; ++c) {
    if (std::abs(pixel[c] - std::min(255.0, colour[c] * factor)) > kTolerance) {
      return false;
    }
  }
  return true;
}

// The colours of a style at a zoom.
struct GroundColours {
  RGB water;
  // The land colour first, then the fill colours of every area drawn at the zoom that is not
  // of the water category, then the colours of the roads drawn at the zoom.
  std::vector<RGB> land;
};

inline GroundColours groundColoursOf(const StyleCollection& style, float zoom) {
  const auto content = style.snapshot();
  GroundColours colours{bytesOf(content->world.waterColor),
                        {bytesOf(content->world.landColor.value)}};
  const auto zoomIndex = static_cast<std::size_t>(std::clamp(static_cast<int>(zoom), 0, 18));
  const auto category = content->categories.find("watercategory");
  const std::string water = category != content->categories.end() ? category->second : "";
  for (const int32_t code : content->shapeCodes[zoomIndex]) {
    std::stringstream codes(water);
    bool isWater = false;
    for (std::string entry; std::getline(codes, entry, ',');) {
      isWater = isWater || entry == std::to_string(code);
    }
    const auto record = style.findStyle(StyleCollection::StyleMap::Styles,
                                        static_cast<uint16_t>(code), static_cast<uint16_t>(zoom));
    if (!isWater && record != nullptr) {
      colours.land.push_back(bytesOf(record->polygon.fillColor.value));
    }
  }
  for (const int32_t code : content->roadCodes[zoomIndex]) {
    const auto record = style.findStyle(StyleCollection::StyleMap::Styles,
                                        static_cast<uint16_t>(code), static_cast<uint16_t>(zoom));
    if (record != nullptr) {
      colours.land.push_back(bytesOf(record->line.fillColor.value));
      colours.land.push_back(bytesOf(record->line.outlineColor.value));
    }
  }
  return colours;
}

// What the square of pixels about a place reads: empty when it shows the row's class, else
// why not. Water: at least three quarters of the square is the water colour. Land: no pixel
// is the water colour and at least half of them is a land colour (the rest may be the blend
// of two colours along an edge).
inline std::string readGround(const std::function<Pixel(int, int)>& pixelAt, int width, int height,
                              double x, double y, const GroundColours& colours, Ground expected) {
  constexpr int kRadius = 3;
  constexpr int kWaterTolerance = 4;
  const int cx = static_cast<int>(std::lround(x));
  const int cy = static_cast<int>(std::lround(y));
  if (cx - kRadius < 0 || cy - kRadius < 0 || cx + kRadius >= width || cy + kRadius >= height) {
    return "off the picture at (" + std::to_string(cx) + ", " + std::to_string(cy) + ")";
  }
  int water = 0;
  int land = 0;
  int total = 0;
  for (int dy = -kRadius; dy <= kRadius; ++dy) {
    for (int dx = -kRadius; dx <= kRadius; ++dx) {
      const Pixel pixel = pixelAt(cx + dx, cy + dy);
      ++total;
      if (within(pixel, colours.water, kWaterTolerance)) {
        ++water;
      } else if (std::any_of(colours.land.begin(), colours.land.end(),
                             [&](const RGB& colour) { return shadedFrom(pixel, colour); })) {
        ++land;
      }
    }
  }
  const bool shown =
      expected == Ground::Water ? water * 4 >= total * 3 : water == 0 && land * 2 >= total;
  if (shown) {
    return {};
  }
  const Pixel centre = pixelAt(cx, cy);
  std::ostringstream why;
  why << "at (" << cx << ", " << cy << ") " << water << " water and " << land << " land pixels of "
      << total << ", centre " << int{centre[0]} << "," << int{centre[1]} << "," << int{centre[2]};
  return why.str();
}

}  // namespace land_and_water
