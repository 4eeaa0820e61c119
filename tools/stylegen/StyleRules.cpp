/*
 * Maps each code of the map data to a fixed drawing rule: how it is drawn, which palette members
 * give its fill and casing colours, its widths at zoom 16, dash row, label, detail and emphasis
 * flags, and its pictogram or place details. Colours are stored as pointers to StylePalette
 * members, not as values, so one table serves every kit style, and a caller reads a colour as
 * palette.*rule->fill after checking the pointer. ruleFor is the only access, searching the table
 * by code.
 */
#include "tools/stylegen/StyleRules.h"

namespace {

using P = StylePalette;
using L = CodeRule;

// A null pointer to a palette member, the same value as CodeRule's default casing; rows write it
// where they have no fill or no casing so that later fields can still be given by position.
constexpr uint32_t P::*kNone = nullptr;

// Rows are aggregate-initialised in CodeRule's field order (code, kind, fill, casing, width16,
// casing16, dashRow, label, shield, minor, emphasis, plateGroup, letter, placeName, placeSize),
// and omitted trailing fields keep their defaults. For example, code 9 gets an 8-point motorway
// fill and a 1-point casing at zoom 16, a road-name label, a shield and emphasis 2, so its widths
// scale by motorwayEmphasis. Code 1001 gives only its fill, so it has no casing, zero widths and
// no label. No code appears twice.
const CodeRule kRules[] = {
    // Roads.
    {9, DrawKind::Road, &P::motorway, &P::motorwayCasing, 8, 1, 0, L::RoadName, true, false, 2},
    {10, DrawKind::Road, &P::motorway, &P::motorwayCasing, 5, 0.75f, 0, L::RoadName, true, false, 2},
    {24, DrawKind::Road, &P::motorway, &P::motorwayCasing, 8, 1, 0, L::RoadName, true, false, 2},
    {25, DrawKind::Road, &P::motorway, &P::motorwayCasing, 5, 0.75f, 0, L::RoadName, true, false, 2},
    {13, DrawKind::Road, &P::primary, &P::primaryCasing, 7, 1, 0, L::RoadName, true},
    {14, DrawKind::Road, &P::primary, &P::primaryCasing, 4.5f, 0.75f, 0, L::RoadName, true},
    {17, DrawKind::Road, &P::secondary, &P::secondaryCasing, 6, 0.75f, 0, L::RoadName, true},
    {18, DrawKind::Road, &P::secondary, &P::secondaryCasing, 4, 0.5f, 0, L::RoadName, true},
    {21, DrawKind::Road, &P::tertiary, &P::tertiaryCasing, 5, 0.75f, 0, L::RoadName, true},
    {22, DrawKind::Road, &P::tertiary, &P::tertiaryCasing, 3.5f, 0.5f, 0, L::RoadName, true},
    {26, DrawKind::Road, &P::tertiary, &P::tertiaryCasing, 5, 0.75f, 0, L::RoadName},
    {19, DrawKind::Road, &P::minor, &P::minorCasing, 3.5f, 0.5f, 0, L::RoadName},
    {12, DrawKind::Road, &P::minor, &P::minorCasing, 2.5f, 0.5f, 0, L::RoadName},
    {27, DrawKind::Road, &P::minor, &P::minorCasing, 3.5f, 0.5f, 0, L::RoadName},
    {28, DrawKind::Road, &P::minor, &P::minorCasing, 3, 0.5f, 0, L::RoadName},
    {29, DrawKind::DashedRoad, &P::footway, kNone, 1.5f, 0, 3, L::RoadName, false, false, 3},
    {6, DrawKind::DashedRoad, &P::footway, kNone, 1.5f, 0, 4, L::RoadName, false, false, 3},
    {30, DrawKind::DashedRoad, &P::footway, kNone, 1.5f, 0, 9, L::None, false, false, 3},
    {4, DrawKind::DashedRoad, &P::cycleway, kNone, 1.5f, 0, 3, L::RoadName, false, false, 1},
    {11, DrawKind::DashedRoad, &P::track, kNone, 1.5f, 0, 6, L::None, false, false, 3},
    {5, DrawKind::DashedRoad, &P::ferry, kNone, 1.5f, 0, 4, L::RoadName},
    {310, DrawKind::DashedRoad, &P::ferry, kNone, 1.5f, 0, 4, L::RoadName},
    {319, DrawKind::DashedRoad, &P::minorCasing, kNone, 2, 0, 9, L::None},
    // Areas.
    {1001, DrawKind::Area, &P::residential},
    {1002, DrawKind::Area, &P::commercial},
    {1003, DrawKind::Area, &P::water, kNone, 0, 0, 0, L::Water},
    {1004, DrawKind::Area, &P::water},
    {1005, DrawKind::Area, &P::park, kNone, 0, 0, 0, L::Park},
    {1006, DrawKind::Area, &P::pitch},
    {1007, DrawKind::Area, &P::beach},
    {1008, DrawKind::Area, &P::cemetery},
    {1009, DrawKind::Area, &P::pier},
    {1010, DrawKind::Area, &P::forest, kNone, 0, 0, 0, L::Park},
    {1012, DrawKind::Area, &P::water},
    {1020, DrawKind::Building, &P::building, &P::buildingOutline, 0, 0.5f, 0, L::None, false, true},
    {1030, DrawKind::Area, &P::pier, kNone, 0, 0, 0, L::None, false, true},
    // Lines.
    {1129, DrawKind::Line, &P::waterLine, kNone, 2.5f, 0, 0, L::Water},
    {1133, DrawKind::Line, &P::waterLine, kNone, 2, 0, 0, L::Water},
    {1134, DrawKind::Line, &P::waterLine, kNone, 1.25f, 0, 0, L::Water},
    {1131, DrawKind::Line, &P::waterLine, kNone, 1, 0},
    {1140, DrawKind::DashedLine, &P::rail, kNone, 1.5f, 0, 9},
    {1141, DrawKind::DashedLine, &P::boundary, kNone, 1.5f, 0, 6},
    {1142, DrawKind::DashedLine, &P::boundary, kNone, 1, 0, 5},
    {1050, DrawKind::Line, &P::track, kNone, 1, 0},
    {1051, DrawKind::Line, &P::pier, kNone, 2, 0},
    {1052, DrawKind::Line, &P::buildingOutline, kNone, 1, 0, 0, L::None, false, true},
    // Places.
    {82, DrawKind::Place, kNone, kNone, 0, 0, 0, L::PlaceLabel, false, false, 0, 0, 0, "country", 4},
    {418, DrawKind::Place, kNone, kNone, 0, 0, 0, L::PlaceLabel, false, false, 0, 0, 0, "state", 3},
    {193, DrawKind::Place, kNone, kNone, 0, 0, 0, L::PlaceLabel, false, false, 0, 0, 0, "state", 3},
    {69, DrawKind::Place, kNone, kNone, 0, 0, 0, L::PlaceLabel, false, false, 0, 0, 0, "city", 3},
    {211, DrawKind::Place, kNone, kNone, 0, 0, 0, L::PlaceLabel, false, false, 0, 0, 0, "town", 2},
    {223, DrawKind::Place, kNone, kNone, 0, 0, 0, L::PlaceLabel, false, false, 0, 0, 0, "village", 1},
    {197, DrawKind::Place, kNone, kNone, 0, 0, 0, L::PlaceLabel, false, false, 0, 0, 0, "suburb", 1},
    {394, DrawKind::Place, kNone, kNone, 0, 0, 0, L::PlaceLabel, false, true, 0, 0, 0, nullptr, 0},
    {120, DrawKind::Place, kNone, kNone, 0, 0, 0, L::PlaceLabel, false, true, 0, 0, 0, nullptr, 0},
    {415, DrawKind::Place, kNone, kNone, 0, 0, 0, L::PlaceLabel, false, false, 0, 0, 0, nullptr, 1},
    {413, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 7, 'A'},
    {303, DrawKind::Place, kNone, kNone, 0, 0, 0, L::PlaceLabel, false, true, 0, 0, 0, nullptr, 0},
    {313, DrawKind::HouseNumber, kNone, kNone, 0, 0, 0, L::PoiLabel, false, true},
    // POIs: food, lodging, culture, health, transport, shops, services, leisure.
    {500, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 1, 'H'},
    {510, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 0, 'R'},
    {511, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 0, 'C'},
    {512, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, true, 0, 0, 'F'},
    {513, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, true, 0, 0, 'B'},
    {520, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 2, 'M'},
    {521, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 2, 'A'},
    {522, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 2, 'V'},
    {523, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, true, 0, 2, 'i'},
    {530, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 3, '+'},
    {531, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 3, 'H'},
    {532, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 6, 'P'},
    {533, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, true, 0, 6, '@'},
    {534, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, true, 0, 6, '$'},
    {535, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 4, 'F'},
    {536, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, true, 0, 4, 'P'},
    {537, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, true, 0, 6, 'T'},
    {538, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, true, 0, 2, '+'},
    {539, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, true, 0, 6, 'S'},
    {540, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 5, 'S'},
    {541, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, true, 0, 5, 's'},
    {550, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 4, 'T'},
    {551, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, true, 0, 4, 'B'},
    {552, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 4, 'M'},
    {553, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 4, 'A'},
    {554, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 4, 'F'},
    {560, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 7, 'S'},
    {561, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 7, 'P'},
    {562, DrawKind::Poi, kNone, kNone, 0, 0, 0, L::PoiLabel, false, false, 0, 7, 'B'},
};

}  // namespace

// Returns a pointer into the static table, which stays valid for the whole run, or null for a code
// without a row; callers must check for null before reading fill or any other field.
const CodeRule* ruleFor(int code) {
  // A linear scan in table order; order would matter only if a code were listed twice, when the
  // first row would win.
  for (const CodeRule& rule : kRules) {
    if (rule.code == code) {
      return &rule;
    }
  }
  // Also null for zero or negative codes, since no row has them.
  return nullptr;
}
