/*
 * Builds the palettes of the kit's six styles and the list that pairs each style's name and file
 * with its palette. Every palette but the day one starts as a copy of it, then either overrides
 * chosen fields or passes each colour through a per-colour function with recolour. Colours are
 * packed as 0xRRGGBB and handled one byte channel at a time, each rounded and clamped to 0..255.
 * kitStyles builds its list once, on the first call, into a function-local static, so the
 * references and pointers it and kitStyleForFile hand out stay valid for the rest of the program.
 */
#include "tools/stylegen/StylePalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Baseline that each other palette copies and then edits, so a field set only here is shared by
// every style that does not override it.
StylePalette dayPalette() {
  StylePalette p{};
  p.land = 0xF4F1EA;
  p.residential = 0xECE7DF;
  p.commercial = 0xF0E3E0;
  p.water = 0xA3CCE9;
  p.waterLine = 0x7FB2DA;
  p.park = 0xCBE6B3;
  p.pitch = 0xB7E0C9;
  p.forest = 0xAACF99;
  p.beach = 0xF6E9BF;
  p.cemetery = 0xD0DCC8;
  p.glacier = 0xF2F7FA;
  p.building = 0xDED5CC;
  p.buildingOutline = 0xC9BCB0;
  p.pier = 0xE6E2DA;
  p.motorway = 0xF2A35E;
  p.motorwayCasing = 0xB9722F;
  p.primary = 0xF8C978;
  p.primaryCasing = 0xC39440;
  p.secondary = 0xFCE49E;
  p.secondaryCasing = 0xC7B36E;
  p.tertiary = 0xFFFFFF;
  p.tertiaryCasing = 0xBEB6A8;
  p.minor = 0xFFFFFF;
  p.minorCasing = 0xD2CBBF;
  p.footway = 0xC9725A;
  p.cycleway = 0x3D86C6;
  p.track = 0x9C7A52;
  p.ferry = 0x5C93C4;
  p.rail = 0x8E8E8E;
  p.boundary = 0xA08BBE;
  p.labelText = 0x2E2E2E;
  p.labelHalo = 0xFFFFFF;
  p.waterLabel = 0x3C6C92;
  p.parkLabel = 0x3E7536;
  const uint32_t plates[8] = {0xE07A3A, 0x3E78B2, 0x8E5AB4, 0xD44545,
                              0x2E8C9A, 0xC79B22, 0x6B7889, 0x4C9850};
  // Copies eight plate colours and, below, five traffic colours, so p.plates and p.traffic must
  // hold at least that many.
  std::copy(plates, plates + 8, p.plates);
  const uint32_t traffic[5] = {0x4CAF50, 0xC0CA33, 0xFFA726, 0xE53935, 0x8E1C1C};
  std::copy(traffic, traffic + 5, p.traffic);
  p.route = 0x2F6FDB;
  p.reachable = 0x2F6FDB;
  p.bicycleLane = 0x3D86C6;
  p.bicycleRoute = 0x1E6FB8;
  p.arrow = 0x6B6B6B;
  p.marker = 0x2F6FDB;
  p.accent = 0xD44545;
  p.bicycleEmphasis = 1.0f;
  p.motorwayEmphasis = 1.0f;
  p.pathEmphasis = 1.0f;
  p.buildings = true;
  p.fewPois = false;
  p.casingFromZoom = 13;
  return p;
}

// Multiplies each of the three channels by `factor`, then rounds and clamps it; bits above the low
// 24 are dropped. For example, 0xE07A3A at 0.85 gives 224→190, 122→104 and 58→49, which is
// 0xBE6831.
uint32_t scaleColour(uint32_t colour, float factor) {
  const auto channel = [&](int shift) {
    const float value = static_cast<float>((colour >> shift) & 0xFF) * factor;
    return static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L)) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

// Fields not set here, such as accent, bicycleLane, bicycleRoute, the emphasis factors, buildings,
// fewPois and casingFromZoom, keep their day values.
StylePalette nightPalette() {
  StylePalette p = dayPalette();
  p.land = 0x1F2631;
  p.residential = 0x242C37;
  p.commercial = 0x2A2D38;
  p.water = 0x16344D;
  p.waterLine = 0x245073;
  p.park = 0x1F3A2B;
  p.pitch = 0x1E3D33;
  p.forest = 0x1B3527;
  p.beach = 0x3A3628;
  p.cemetery = 0x26332B;
  p.glacier = 0x3A4654;
  p.building = 0x2D3542;
  p.buildingOutline = 0x3A4452;
  p.pier = 0x2E3540;
  p.motorway = 0xB07038;
  p.motorwayCasing = 0x5E3A1C;
  p.primary = 0xA48A50;
  p.primaryCasing = 0x54452A;
  p.secondary = 0x8A8257;
  p.secondaryCasing = 0x47432D;
  p.tertiary = 0x4A5466;
  p.tertiaryCasing = 0x2C333F;
  p.minor = 0x3D4655;
  p.minorCasing = 0x2A313C;
  p.footway = 0xA3705F;
  p.cycleway = 0x4F8FC8;
  p.track = 0x7F6A50;
  p.ferry = 0x3E6F99;
  p.rail = 0x6F7480;
  p.boundary = 0x7E6C99;
  p.labelText = 0xDDE3EA;
  p.labelHalo = 0x141A22;
  p.waterLabel = 0x8FB6D6;
  p.parkLabel = 0x86B07E;
  // The plate and traffic colours are darkened by 15% rather than replaced, so they keep the day
  // hues.
  for (uint32_t& plate : p.plates) {
    plate = scaleColour(plate, 0.85f);
  }
  for (uint32_t& level : p.traffic) {
    level = scaleColour(level, 0.85f);
  }
  p.route = 0x5B8EE6;
  p.reachable = 0x5B8EE6;
  p.arrow = 0xA0A8B4;
  p.marker = 0x5B8EE6;
  return p;
}

// Applies `change` to every colour of the palette.
template <typename Change>
StylePalette recolour(StylePalette p, Change change) {
  // Only the colours listed here are changed. A colour field missing from this list keeps its day
  // value in the lite and grayscale styles, while non-colour fields are never touched.
  uint32_t* colours[] = {&p.land, &p.residential, &p.commercial, &p.water, &p.waterLine, &p.park,
                         &p.pitch, &p.forest, &p.beach, &p.cemetery, &p.glacier, &p.building,
                         &p.buildingOutline, &p.pier, &p.motorway, &p.motorwayCasing, &p.primary,
                         &p.primaryCasing, &p.secondary, &p.secondaryCasing, &p.tertiary,
                         &p.tertiaryCasing, &p.minor, &p.minorCasing, &p.footway, &p.cycleway,
                         &p.track, &p.ferry, &p.rail, &p.boundary, &p.labelText, &p.labelHalo,
                         &p.waterLabel, &p.parkLabel, &p.route, &p.reachable, &p.bicycleLane,
                         &p.bicycleRoute, &p.arrow, &p.marker, &p.accent};
  for (uint32_t* colour : colours) {
    *colour = change(*colour);
  }
  for (uint32_t& plate : p.plates) {
    plate = change(plate);
  }
  for (uint32_t& level : p.traffic) {
    level = change(level);
  }
  return p;
}

uint32_t luminanceGrey(uint32_t colour) {
  const double r = (colour >> 16) & 0xFF;
  const double g = (colour >> 8) & 0xFF;
  const double b = colour & 0xFF;
  // Weights the channels with the Rec. 709 luma coefficients. For example, 0xF2A35E gives 51.45 +
  // 116.58 + 6.79 ≈ 175, which is 0xAFAFAF.
  const auto grey = static_cast<uint32_t>(std::clamp(std::lround(0.2126 * r + 0.7152 * g + 0.0722 * b), 0L, 255L));
  return grey << 16 | grey << 8 | grey;
}

// Saturation scaled about the colour's own luminance.
uint32_t desaturate(uint32_t colour, double saturation) {
  const uint32_t grey = luminanceGrey(colour) & 0xFF;
  const auto channel = [&](int shift) {
    const double value = ((colour >> shift) & 0xFF);
    // A saturation of 1 keeps the channel and 0 gives the grey. At 0.6, a red channel of 242 over
    // a grey of 175 becomes 175 + 67 × 0.6 ≈ 215.
    const double mixed = grey + (value - grey) * saturation;
    return static_cast<uint32_t>(std::clamp(std::lround(mixed), 0L, 255L)) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

// Pulls every colour 40% toward its grey, drops buildings, thins out POIs and starts road casings
// two zooms later than day.
StylePalette litePalette() {
  StylePalette p = recolour(dayPalette(), [](uint32_t colour) { return desaturate(colour, 0.6); });
  p.buildings = false;
  p.fewPois = true;
  p.casingFromZoom = 15;
  return p;
}

// Fades motorways, strengthens the blues of bicycle infrastructure and sets the bicycle emphasis
// above and the motorway emphasis below 1.
StylePalette bicyclePalette() {
  StylePalette p = dayPalette();
  p.motorway = 0xE3C6AE;
  p.motorwayCasing = 0xBFA58F;
  p.cycleway = 0x1565C0;
  p.bicycleLane = 0x1976D2;
  p.bicycleRoute = 0x0D47A1;
  p.bicycleEmphasis = 1.8f;
  p.motorwayEmphasis = 0.7f;
  return p;
}

StylePalette outdoorPalette() {
  StylePalette p = dayPalette();
  p.land = 0xEDD8BF;
  p.forest = 0x8DBF7A;
  p.park = 0xB5D99C;
  p.water = 0x8CC1E8;
  p.waterLine = 0x4F95CF;
  p.footway = 0xB5432A;
  p.track = 0x7A5230;
  p.pathEmphasis = 1.6f;
  return p;
}

}  // namespace

std::string hexColor(uint32_t colour) {
  char text[8];
  // Masking to 24 bits keeps the output at six upper-case digits with no '#'. The eight-byte
  // buffer fits those six digits and the terminator, so 0x2F6FDB gives "2F6FDB".
  std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFFu);
  return text;
}

const std::vector<KitStyle>& kitStyles() {
  // The order here is the order callers iterate over. The grayscale entry passes luminanceGrey
  // itself as the per-colour change.
  static const std::vector<KitStyle> styles{
      {"DayStyle", "daystyle.json", dayPalette()},
      {"NightStyle", "nightstyle.json", nightPalette()},
      {"LiteStyle", "litestyle.json", litePalette()},
      {"BicycleStyle", "bicyclestyle.json", bicyclePalette()},
      {"OutdoorStyle", "outdoorstyle.json", outdoorPalette()},
      {"GrayscaleStyle", "grayscalestyle.json", recolour(dayPalette(), luminanceGrey)},
  };
  return styles;
}

const KitStyle* kitStyleForFile(const std::string& file) {
  // Matches the file name exactly by linear search. It returns nullptr when no style matches;
  // otherwise the pointer points into the static list.
  for (const KitStyle& style : kitStyles()) {
    if (style.file == file) {
      return &style;
    }
  }
  return nullptr;
}
