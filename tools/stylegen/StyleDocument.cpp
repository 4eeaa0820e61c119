/*
 * Turns a kit's palette and a mapping table's codes into the renderer's JSON style document.
 * readMappingCodes fills road, shape and POI lists of code and level pairs, with the sea first
 * among the shapes. buildStyleDocument drops buildings when the palette has none and passes the
 * lists to DocumentBuilder, whose build() assembles each section from the palette, the lists and
 * the per-code drawing rules. Road levels become first zooms through roadShowFromZoom; other
 * levels are used as zooms directly. styleText serialises the result, and a code without a drawing
 * rule makes the build throw.
 */
#include "tools/stylegen/StyleDocument.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "tools/stylegen/StyleRules.h"

namespace {

// The last zoom of every run of entries; only entries at this zoom carry a POI's category fields.
constexpr int kMaxZoom = 18;
// The route's record (code 0) runs from the route flags' minimum zoom.
constexpr int kRouteFromZoom = 4;
// The sea is made from the coastline and is not a rule of the mapping table.
constexpr int kSeaCode = 1012;
// The sea's level in the shape list. As a shape level it is used as a zoom directly, so sea
// entries start at zoom 5.
constexpr int kSeaLevel = 5;
constexpr int kGlobeTextureZoom = 4;
// zoomLevels flags globetexture on zoom 4's object and worldtexture on zoom 6's.
constexpr int kWorldTextureZoom = 6;

// Draw order within the shape and road lists: the first is drawn first.
const int kShapeOrder[] = {1012, 1001, 1002, 1010, 1005, 1006, 1007, 1008, 1003, 1004, 1009, 1030,
                           1020, 1131, 1129, 1133, 1134, 1050, 1051, 1052, 1140, 1142, 1141};
// A zoom's road list holds only codes found both here and in the mapping's road list, in this
// order. A mapped road missing here still gets style entries but is listed at no zoom; the shape
// order above works the same way.
const int kRoadOrder[] = {319, 11, 6,  29, 30, 4,  5,  310, 12, 27, 28, 19,
                          26,  22, 21, 18, 17, 14, 13, 25,  24, 10, 9};

// Road layers whose names show as pop-ups in 3D: motorways down to residential and
// service roads, the classes whose pop-ups thin out with the driving speed.
// The cluster icon and the count badge of the map's place clusters.
constexpr int kClusterBadge = 42;
// Roads whose entries get a popup block in entry().
const int kPopupRoads[] = {9, 10, 24, 25, 13, 14, 17, 18, 21, 22, 26, 19, 12};
// The pop-up background among the custom textures; the marker is the fixed texture 61. The
// renderer stretches the background over the whole label from the whole image, so it is an
// image of its own, not a cell of an atlas; and its id is no fixed texture's, as the
// renderer keeps one texture per id for both kinds and releases only those on a switch.
constexpr int kPopupTexture = 62;

// Indexed by a POI rule's plateGroup, which also sets the priority to the index plus one:
// "transport" has priority 5.
const char* const kPlateGroups[8] = {"food",      "lodging", "culture",  "health",
                                     "transport", "shops",   "services", "leisure"};

// Fonts: id, file, size.
struct FontSpec {
  int id;
  const char* file;
  double size;
};
// Ids used by the four-element fontid arrays below; fonts() writes each one out with all four
// detail levels.
const FontSpec kFonts[] = {
    {1, "DejaVuSans.ttf", 11},
    {2, "DejaVuSans.ttf", 13},
    {3, "DejaVuSans-Bold.ttf", 11},
    {4, "DejaVuSans-Bold.ttf", 13},
    {5, "DejaVuSans-Bold.ttf", 16},
    {6, "DejaVuSans-Bold.ttf", 20},
    {7, "DejaVuSansCondensed.ttf", 11},
    {8, "DejaVuSansCondensed.ttf", 12.5},
    {9, "DejaVuSansCondensed-Bold.ttf", 10},
    {10, "DejaVuSans-Oblique.ttf", 11},
    {11, "DejaVuSans-Oblique.ttf", 13},
    {12, "DejaVuSans-Bold.ttf", 12},
    // The application's own places label with the font of size 32.
    {13, "DejaVuSans.ttf", 32},
};

// Builds a JSON array from a brace list, for id lists and for pairs such as texture cells.
Json::Value ids(std::initializer_list<int> values) {
  Json::Value array(Json::arrayValue);
  for (const int value : values) {
    array.append(value);
  }
  return array;
}

// Every label kind maps to four font ids. Place labels pick a row by placeSize, clamped to 0..4,
// so a placeSize of 7 uses the largest row {6, 6, 6, 6} and -1 the smallest {4, 3, 3, 3}.
Json::Value fontIdsFor(const CodeRule& rule) {
  switch (rule.label) {
    case CodeRule::RoadName:
      return ids({8, 8, 7, 7});
    case CodeRule::Water:
      return ids({11, 11, 10, 10});
    case CodeRule::Park:
      return ids({2, 2, 1, 1});
    case CodeRule::PlaceLabel: {
      static const std::initializer_list<int> kBySize[5] = {
          {4, 3, 3, 3}, {4, 4, 3, 3}, {5, 5, 4, 4}, {6, 6, 5, 5}, {6, 6, 6, 6}};
      return ids(kBySize[std::clamp(rule.placeSize, 0, 4)]);
    }
    default:
      return ids({2, 1, 1, 1});
  }
}

// Rounds to two decimals so that widths print short: 1.7778 becomes 1.78.
double rounded(double value) {
  return std::round(value * 100.0) / 100.0;
}

// Widths at zoom 16 grow by 1.4 per zoom above and shrink by 1.5 per zoom below.
double widthAt(double width16, int zoom, double minimum) {
  // With width16 = 4: zoom 18 gives 4 × 1.4² = 7.84 and zoom 14 gives 4 / 1.5² ≈ 1.78. Zoom 8
  // would give 0.16, so a minimum of 1.0 wins. The minimum is applied before rounding.
  const double width =
      zoom >= 16 ? width16 * std::pow(1.4, zoom - 16) : width16 / std::pow(1.5, 16 - zoom);
  return rounded(std::max(width, minimum));
}

// Returns the level of the first entry with this code, or -1 when the list lacks it. It is a
// linear scan, so each lookup costs the list's length.
int levelOf(const std::vector<MappingCodes::Code>& list, int code) {
  for (const auto& entry : list) {
    if (entry.code == code) {
      return entry.level;
    }
  }
  return -1;
}

class DocumentBuilder {
 public:
  // Holds references only: the style, its palette and the codes must outlive the builder, which is
  // used through build().
  DocumentBuilder(const KitStyle& style, const MappingCodes& codes)
      : style_(style), p_(style.palette), codes_(codes) {}

  // Each section reads only the palette, the code lists and the rules, so the call order here does
  // not change the content. jsoncpp writes object keys in sorted order, not in insertion order.
  Json::Value build() {
    Json::Value document(Json::objectValue);
    document["navigation"] = navigation();
    document["zoom"] = zoomLevels();
    document["world"] = world();
    document["fonts"] = fonts();
    document["badges"] = badges();
    document["textures"] = textures();
    document["style"] = styleEntries();
    document["cluster"] = cluster();
    document["city"] = city();
    document["attributes"] = attributes();
    document["traffic"] = traffic();
    document["categories"] = categories();
    return document;
  }

 private:
  // Looks up a palette colour through a member pointer, so callers pass a role such as
  // &StylePalette::land.
  std::string hex(uint32_t StylePalette::*role) const { return hexColor(p_.*role); }

  // A road's level goes through roadShowFromZoom, while a shape's or POI's level is its first
  // zoom. Roads are checked first, so a code in both lists takes the road value.
  int showFrom(int code) const {
    const int road = levelOf(codes_.roads, code);
    if (road >= 0) {
      return roadShowFromZoom(road);
    }
    const int shape = levelOf(codes_.shapes, code);
    return shape >= 0 ? shape : levelOf(codes_.pois, code);
  }

  // Throws std::runtime_error naming the code when no drawing rule exists, which aborts the whole
  // build.
  const CodeRule& rule(int code) const {
    const CodeRule* found = ruleFor(code);
    if (found == nullptr) {
      throw std::runtime_error("no drawing rule for code " + std::to_string(code));
    }
    return *found;
  }

  // Width multiplier taken from the palette for the emphasised rule classes; any other emphasis
  // value leaves widths unchanged.
  double emphasis(const CodeRule& rule) const {
    switch (rule.emphasis) {
      case 1:
        return p_.bicycleEmphasis;
      case 2:
        return p_.motorwayEmphasis;
      case 3:
        return p_.pathEmphasis;
      default:
        return 1.0;
    }
  }

  bool drawsAtAllDetails(const CodeRule& rule) const { return !rule.minor; }

  // Rules that are not minor get a null value, and entry() then leaves out the detail key. Minor
  // rules draw at "ultra" only, or at "ultra" and "high" unless the palette asks for few POIs.
  Json::Value detailOf(const CodeRule& rule) const {
    Json::Value levels(Json::arrayValue);
    levels.append("ultra");
    if (!p_.fewPois) {
      levels.append("high");
    }
    return drawsAtAllDetails(rule) ? Json::Value() : levels;
  }

  // A label block. Path labels are placed along the line and follow it; all others sit at the
  // centre.
  Json::Value title(const CodeRule& rule, uint32_t colour, bool path) const {
    Json::Value title(Json::objectValue);
    title["color"] = hexColor(colour);
    title["outlinecolor"] = hexColor(p_.labelHalo);
    title["fontid"] = fontIdsFor(rule);
    // Frames in 3D take the layer's 3D font; the same faces read well there.
    title["fontid3d"] = fontIdsFor(rule);
    title["position"] = path ? "path" : "center";
    if (path) {
      title["follow"] = true;
    }
    return title;
  }

  // The street name as a pop-up: the road label's colours on the pop-up background.
  Json::Value popup(const CodeRule& rule) const {
    Json::Value popup(Json::objectValue);
    popup["color"] = hexColor(p_.labelText);
    popup["outlinecolor"] = hexColor(p_.labelHalo);
    popup["fontid"] = fontIdsFor(rule);
    popup["fontid3d"] = fontIdsFor(rule);
    popup["texture"] = kPopupTexture;
    return popup;
  }

  // Fill and casing widths come from the rule's zoom-16 widths times the emphasis factor, with
  // floors of 1.0 and 0.5. Dashed kinds add a dash pattern row. The casing exists only from the
  // palette's casingFromZoom on, so a rule with a casing has none below that zoom.
  Json::Value lineOf(const CodeRule& rule, int zoom) const {
    Json::Value line(Json::objectValue);
    const double factor = emphasis(rule);
    line["fill"]["color"] = hexColor(p_.*rule.fill);
    line["fill"]["width"] = widthAt(rule.width16 * factor, zoom, 1.0);
    Json::Value& attributes = line["lineattributes"];
    attributes["linecaptype"] = 1;
    attributes["linejointype"] = 1;
    if (rule.kind == DrawKind::DashedRoad || rule.kind == DrawKind::DashedLine) {
      attributes["linepatterntype"] = 1;
      attributes["dashpatternindex"] = rule.dashRow;
    }
    if (rule.casing != nullptr && zoom >= p_.casingFromZoom) {
      line["outline"]["color"] = hexColor(p_.*rule.casing);
      line["outline"]["width"] = widthAt(rule.casing16 * factor, zoom, 0.5);
    }
    return line;
  }

  // The id joins code and zoom with a dot, as in "11.14". The draw kind picks the blocks: roads
  // and lines get a line block, areas and buildings a polygon block, and places, POIs and house
  // numbers a title.
  Json::Value entry(const CodeRule& rule, int zoom, int poiIndex) const {
    Json::Value entry(Json::objectValue);
    entry["id"] = std::to_string(rule.code) + "." + std::to_string(zoom);
    const Json::Value detail = detailOf(rule);
    if (!detail.isNull()) {
      entry["detail"] = detail;
    }
    switch (rule.kind) {
      case DrawKind::Road:
      case DrawKind::DashedRoad:
        entry["line"] = lineOf(rule, zoom);
        if (rule.label == CodeRule::RoadName) {
          entry["text"]["title"] = title(rule, p_.labelText, true);
        }
        if (rule.shield) {
          Json::Value& badge = entry["text"]["badge"];
          badge["badgeid"] = KitTextures::kShieldBadge;
          badge["color"] = "FFFFFF";
          badge["outlinecolor"] = hexColor(p_.labelText);
          badge["fontid"] = ids({9, 9, 9, 9});
          badge["fontid3d"] = ids({9, 9, 9, 9});
        }
        if (std::find(std::begin(kPopupRoads), std::end(kPopupRoads), rule.code) !=
            std::end(kPopupRoads)) {
          entry["text"]["popup"] = popup(rule);
        }
        break;
      case DrawKind::Line:
      case DrawKind::DashedLine:
        entry["line"] = lineOf(rule, zoom);
        if (rule.label == CodeRule::Water) {
          entry["text"]["title"] = title(rule, p_.waterLabel, true);
        }
        break;
      case DrawKind::Area:
      case DrawKind::Building:
        entry["poly"]["fill"]["color"] = hexColor(p_.*rule.fill);
        if (rule.kind == DrawKind::Building) {
          entry["poly"]["outline"]["color"] = hexColor(p_.*rule.casing);
          entry["poly"]["outline"]["width"] = rule.casing16;
        }
        if (rule.label == CodeRule::Water) {
          entry["text"]["title"] = title(rule, p_.waterLabel, false);
        } else if (rule.label == CodeRule::Park) {
          entry["text"]["title"] = title(rule, p_.parkLabel, false);
        }
        break;
      case DrawKind::Place:
        entry["text"]["title"] = title(rule, p_.labelText, false);
        if (rule.placeName != nullptr) {
          entry["name"] = rule.placeName;
          entry["population"] = true;
        }
        break;
      case DrawKind::Poi:
        // POI icons are numbered in list order, counting Poi-kind codes only. textures() numbers
        // its icon cells the same way, so this id finds the icon drawn for this code.
        entry["point"]["icon"]["texture"] = KitTextures::kPoiIconBase + poiIndex;
        entry["text"]["title"] = title(rule, p_.labelText, false);
        // Category, category id and priority are set only on the zoom-18 entry.
        if (zoom == kMaxZoom) {
          entry["category"] = kPlateGroups[rule.plateGroup];
          entry["categoryid"] = rule.code;
          entry["priority"] = rule.plateGroup + 1;
        }
        break;
      case DrawKind::HouseNumber:
        entry["text"]["title"] = title(rule, p_.labelText, false);
        break;
    }
    return entry;
  }

  // One run of entries from the code's show-from zoom to 18: every zoom for lines
  // (their widths change), the first and the last for the others.
  void appendRun(Json::Value& entries, int code, int poiIndex) const {
    const CodeRule& codeRule = rule(code);
    const int from = showFrom(code);
    const bool everyZoom = codeRule.kind == DrawKind::Road ||
                           codeRule.kind == DrawKind::DashedRoad ||
                           codeRule.kind == DrawKind::Line || codeRule.kind == DrawKind::DashedLine;
    for (int zoom = from; zoom <= kMaxZoom; ++zoom) {
      if (everyZoom || zoom == from || zoom == kMaxZoom) {
        entries.append(entry(codeRule, zoom, poiIndex));
      }
    }
  }

  Json::Value styleEntries() const {
    Json::Value entries(Json::arrayValue);
    // The route's record: its first zoom is where route flags start to show.
    for (int zoom = kRouteFromZoom; zoom <= kMaxZoom; ++zoom) {
      // Route entries fall at zooms 4, 8, 12, 16 and 18: the first, the last and every multiple of
      // 4 between them.
      if (zoom != kRouteFromZoom && zoom != kMaxZoom && zoom % 4 != 0) {
        continue;
      }
      Json::Value route(Json::objectValue);
      route["id"] = "0." + std::to_string(zoom);
      route["line"]["fill"]["color"] = hexColor(p_.route);
      // The route fill is 6 points at zoom 16 and never under 2. The outline is 1 point in the
      // label halo colour at every zoom.
      route["line"]["fill"]["width"] = widthAt(6, zoom, 2.0);
      route["line"]["outline"]["color"] = hexColor(p_.labelHalo);
      route["line"]["outline"]["width"] = 1;
      route["type"] = "route";
      entries.append(route);
    }
    // Roads, then shapes, then POIs, each in mapping order.
    for (const auto& road : codes_.roads) {
      appendRun(entries, road.code, 0);
    }
    for (const auto& shape : codes_.shapes) {
      appendRun(entries, shape.code, 0);
    }
    // Counts Poi-kind codes only, matching the icon numbering in textures(). Other kinds in the
    // POI list get 0, which their entries do not use.
    int poiIndex = 0;
    for (const auto& poi : codes_.pois) {
      const CodeRule& codeRule = rule(poi.code);
      appendRun(entries, poi.code, codeRule.kind == DrawKind::Poi ? poiIndex : 0);
      if (codeRule.kind == DrawKind::Poi) {
        ++poiIndex;
      }
    }
    return entries;
  }

  // Builds an attribute entry for every zoom from `from` through 18, each marked isattribute; fill
  // adds the drawing for that zoom.
  Json::Value attributeRun(int code, int from,
                           const std::function<void(Json::Value&, int)>& fill) const {
    Json::Value entries(Json::arrayValue);
    for (int zoom = from; zoom <= kMaxZoom; ++zoom) {
      Json::Value entry(Json::objectValue);
      entry["id"] = std::to_string(code) + "." + std::to_string(zoom);
      entry["isattribute"] = true;
      fill(entry, zoom);
      entries.append(entry);
    }
    return entries;
  }

  struct AttributeCode {
    int code;
    int from;
  };
  // Attribute codes with their first zooms, shared by attributes() and zoomLevels() so that the
  // entries and the per-zoom attribute lists agree.
  static const std::vector<AttributeCode>& attributeCodes() {
    static const std::vector<AttributeCode> codes{{20, 5},  {40, 10}, {41, 10}, {42, 10}, {43, 10},
                                                  {44, 10}, {50, 12}, {4, 14},  {5, 14},  {6, 14},
                                                  {7, 14},  {8, 14},  {30, 15}, {31, 15}};
    return codes;
  }

  Json::Value attributes() const {
    Json::Value entries(Json::arrayValue);
    // Appends each run's entries to one flat array rather than nesting the run.
    const auto append = [&entries](const Json::Value& run) {
      for (const Json::Value& entry : run) {
        entries.append(entry);
      }
    };
    for (const AttributeCode& attribute : attributeCodes()) {
      const int code = attribute.code;
      append(attributeRun(code, attribute.from, [&](Json::Value& entry, int zoom) {
        if (code == 20) {
          // Code 20 is a polygon filled with the reachable colour plus the alpha suffix "40" and
          // outlined in the solid colour.
          entry["poly"]["fill"]["color"] = hexColor(p_.reachable) + "40";
          entry["poly"]["outline"]["color"] = hexColor(p_.reachable);
          entry["poly"]["outline"]["width"] = 2;
        } else if (code >= 40 && code <= 44) {
          // Codes 40 to 44 take traffic colours 0 to 4, one each: code 42 uses traffic[2].
          entry["line"]["fill"]["color"] = hexColor(p_.traffic[code - 40]);
          entry["line"]["fill"]["width"] = widthAt(4, zoom, 1.5);
        } else if (code == 50) {
          entry["line"]["fill"]["color"] = hexColor(p_.bicycleRoute);
          entry["line"]["fill"]["width"] = widthAt(3 * p_.bicycleEmphasis, zoom, 1.5);
        } else if (code >= 4 && code <= 8) {
          // Codes 4 to 8 are dashed bicycle lanes, using dash row 9 for code 8 and row 3 for the
          // rest.
          entry["line"]["fill"]["color"] = hexColor(p_.bicycleLane);
          entry["line"]["fill"]["width"] = widthAt(1.5 * p_.bicycleEmphasis, zoom, 1.0);
          entry["line"]["lineattributes"]["linepatterntype"] = 1;
          entry["line"]["lineattributes"]["dashpatternindex"] = code == 8 ? 9 : 3;
        } else {
          // The codes left in the list, 30 and 31, are one-way arrows repeated every 80 points.
          entry["point"]["icon"]["texture"] = KitTextures::kOneWayArrow;
          entry["point"]["icon"]["spacing"] = 80;
        }
      }));
    }
    return entries;
  }

  // Walks the fixed order array and keeps codes found in the list whose first zoom is at or below
  // this zoom; roads convert their level with roadShowFromZoom. The order comes from the array,
  // not from the list.
  std::vector<int> ordered(const std::vector<MappingCodes::Code>& list, const int* order,
                           std::size_t count, int zoom, bool roads) const {
    std::vector<int> result;
    for (std::size_t index = 0; index < count; ++index) {
      const int code = order[index];
      const int level = levelOf(list, code);
      if (level >= 0 && (roads ? roadShowFromZoom(level) : level) <= zoom) {
        result.push_back(code);
      }
    }
    return result;
  }

  // One object per zoom from 0 to 18, listing the codes visible there.
  Json::Value zoomLevels() const {
    Json::Value levels(Json::arrayValue);
    for (int zoom = 0; zoom <= kMaxZoom; ++zoom) {
      Json::Value level(Json::objectValue);
      level["level"] = zoom;
      Json::Value roads(Json::arrayValue);
      // maxFC is the largest road level listed at this zoom, at least 1, repeated four times. With
      // roads of levels 1 and 3 shown, every element is 3.
      int maxLevel = 1;
      for (const int code : ordered(codes_.roads, kRoadOrder, std::size(kRoadOrder), zoom, true)) {
        roads.append(code);
        maxLevel = std::max(maxLevel, levelOf(codes_.roads, code));
      }
      level["road"] = roads;
      Json::Value shapes(Json::arrayValue);
      for (const int code :
           ordered(codes_.shapes, kShapeOrder, std::size(kShapeOrder), zoom, false)) {
        shapes.append(code);
      }
      level["shape"] = shapes;
      Json::Value pois(Json::arrayValue);
      for (const auto& poi : codes_.pois) {
        // POIs keep mapping order and need no order table.
        if (poi.level <= zoom) {
          pois.append(poi.code);
        }
      }
      level["poi"] = pois;
      level["maxFC"] = ids({maxLevel, maxLevel, maxLevel, maxLevel});
      // These three sort before "level" and so land on this object's level only after
      // the previous object set its own; level 0's object carries none of them.
      if (zoom > 0) {
        Json::Value attributes(Json::arrayValue);
        for (const AttributeCode& attribute : attributeCodes()) {
          if (attribute.from <= zoom) {
            attributes.append(attribute.code);
          }
        }
        level["attribute"] = attributes;
        // The 3D zoom factor runs from zoom 12: 1.0 at 12, plus 0.25 per zoom, so 2.5 at 18.
        if (zoom >= 12) {
          level["3dzoomfactor"] = rounded(1.0 + (zoom - 12) * 0.25);
        }
        if (zoom == kGlobeTextureZoom) {
          level["globetexture"] = true;
        }
      }
      if (zoom == kWorldTextureZoom) {
        level["worldtexture"] = true;
      }
      levels.append(level);
    }
    return levels;
  }

  Json::Value world() const {
    Json::Value world(Json::objectValue);
    world["globecolor"]["border"] = hexColor(p_.boundary);
    world["landcolor"]["landmass"] = hexColor(p_.land);
    // Four numbered background names, world_background_0.png to world_background_3.png.
    for (int index = 0; index < 4; ++index) {
      world["worldbackground"].append("world_background_" + std::to_string(index) + ".png");
    }
    world["worldcolor"]["water"] = hexColor(p_.water);
    world["worldcolor"]["landmass"] = hexColor(p_.land);
    world["worldcolor"]["forrest"] = hexColor(p_.forest);
    world["worldcolor"]["glacier"] = hexColor(p_.glacier);
    return world;
  }

  Json::Value fonts() const {
    Json::Value fonts(Json::arrayValue);
    for (const FontSpec& spec : kFonts) {
      Json::Value font(Json::objectValue);
      font["detail"] = Json::Value(Json::arrayValue);
      // Every font is listed for all four detail levels.
      for (const char* level : {"ultra", "high", "medium", "low"}) {
        font["detail"].append(level);
      }
      font["filename"] = spec.file;
      font["fontsize"] = spec.size;
      font["halo"] = true;
      font["id"] = spec.id;
      fonts.append(font);
    }
    return fonts;
  }

  Json::Value badges() const {
    Json::Value badge(Json::objectValue);
    badge["columns"] = 2;
    badge["filename"] = "shields.png";
    badge["id"] = KitTextures::kShieldBadge;
    badge["rows"] = 8;
    badge["textcolor"] = "FFFFFF";
    Json::Value badges(Json::arrayValue);
    badges.append(badge);
    return badges;
  }

  // One texture of an atlas: its cell, declared sizes at density 1 (scaled 2x for
  // densities 1-3 and 3x for 4-5) and name.
  static Json::Value texture(int id, int column, int row, int width, int height,
                             const std::string& name, bool traffic = false) {
    // Maps the density index to a scale: 0 is 1x, 1 to 3 are 2x and 4 and 5 are 3x. A 32-point
    // cell declares 32, 64, 64, 64, 96, 96.
    static const int kScale[6] = {1, 2, 2, 2, 3, 3};
    Json::Value texture(Json::objectValue);
    texture["textureid"] = id;
    texture["texturelocation"] = ids({column, row});
    texture["texturename"] = name;
    if (traffic) {
      texture["texturetype"] = "traffic";
    }
    for (int density = 0; density < 6; ++density) {
      texture["texturewidth"].append(width * kScale[density]);
      texture["textureheight"].append(height * kScale[density]);
    }
    return texture;
  }

  // An image of one texture whose file, named without an extension, serves every density.
  static Json::Value singleFile(int id, const std::string& file, int width, int height) {
    Json::Value image(Json::objectValue);
    image["class"] = "default";
    image["colortype"] = "rgba";
    image["columns"] = 1;
    image["rows"] = 1;
    image["repeating"] = false;
    image["filename"] = file;
    Json::Value texture(Json::objectValue);
    texture["textureid"] = id;
    texture["texturelocation"] = ids({0, 0});
    texture["texturename"] = file;
    // The same size at every density, since the one file serves all of them.
    for (int density = 0; density < 6; ++density) {
      texture["texturewidth"].append(width);
      texture["textureheight"].append(height);
    }
    image["textureatlas"].append(texture);
    return image;
  }

  // An atlas drawn at 1x, 2x and (for the 3x densities) 4x.
  static Json::Value atlas(const std::string& stem, int columns, int rows, bool custom,
                           bool repeating, const Json::Value& textures) {
    Json::Value atlas(Json::objectValue);
    atlas["class"] = custom ? "custom" : "default";
    atlas["colortype"] = "rgba";
    atlas["columns"] = columns;
    atlas["rows"] = rows;
    atlas["repeating"] = repeating;
    const std::string names[3] = {stem + ".png", stem + "@2x.png", stem + "@3x.png"};
    // Filename per density index 0 to 5: the .png for 0, @2x for 1 to 3 and @3x for 4 and 5,
    // matching the scale steps in texture().
    for (const int variant : {0, 1, 1, 1, 2, 2}) {
      atlas["filename"].append(names[variant]);
    }
    atlas["textureatlas"] = textures;
    return atlas;
  }

  Json::Value textures() const {
    Json::Value atlases(Json::arrayValue);
    // The POI icons: an 8 x 8 atlas of 32-point cells.
    Json::Value icons(Json::arrayValue);
    int poiIndex = 0;
    for (const auto& poi : codes_.pois) {
      if (rule(poi.code).kind != DrawKind::Poi) {
        continue;
      }
      // Cells fill row by row, eight across, so icon 10 sits at column 2, row 1. The atlas is
      // declared 8 x 8, which is 64 cells.
      icons.append(texture(KitTextures::kPoiIconBase + poiIndex, poiIndex % 8, poiIndex / 8, 32, 32,
                           "poi_" + std::to_string(poi.code)));
      ++poiIndex;
    }
    atlases.append(atlas("poi_icons", 8, 8, false, false, icons));

    // Single images of the renderer's fixed slots.
    struct Fixed {
      int id;
      const char* stem;
      int width;
      int height;
      bool repeating;
    };
    // Each fixed slot becomes a one-cell atlas of its own, named after its stem.
    const Fixed fixed[] = {
        {kClusterBadge, "cluster_badge", 32, 32, false},
        {51, "slot_51", 32, 32, false},
        {52, "slot_52", 32, 32, false},
        {53, "slot_53", 32, 32, false},
        {54, "slot_54", 32, 32, false},
        {55, "route_pattern", 32, 32, true},
        {56, "compass_base", 64, 64, false},
        {57, "compass_needle", 64, 64, false},
        {58, "screen_quad", 32, 32, false},
        {61, "popup_marker", 32, 32, false},
        {82, "slot_82", 32, 32, false},
        {3001, "marker_pulse", 64, 64, false},
        {KitTextures::kOneWayArrow, "oneway_arrow", 32, 16, false},
        {KitTextures::kMarkerHeading, "ccp_heading", 64, 64, false},
    };
    for (const Fixed& image : fixed) {
      Json::Value single(Json::arrayValue);
      Json::Value cell = texture(image.id, 0, 0, image.width, image.height, image.stem);
      if (image.id == kClusterBadge) {
        // Counts on the corners of the 32-point place icons (whose plates end 2 points inside
        // their cells), 20 points across with 15-point digits: the defaults fit icons of 18
        // points, and under these 32-point ones the plate hid behind its icon.
        cell["textureclusterposx"] = 14;
        cell["textureclusterposy"] = 14;
        cell["textureclusterdigitspace"] = 10;
      }
      single.append(cell);
      atlases.append(atlas(image.stem, 1, 1, false, image.repeating, single));
    }

    // The heat map's legend images: one file for every density, stretched over the legend.
    atlases.append(
        singleFile(KitTextures::kHeatMapLegend, KitTextures::kHeatMapLegendFile, 32, 64));
    atlases.append(
        singleFile(KitTextures::kHeatMapUnitSurface, KitTextures::kHeatMapUnitSurfaceFile, 32, 32));

    // The cluster digits: coverage only, one image for every density.
    {
      Json::Value digits(Json::objectValue);
      digits["class"] = "default";
      digits["colortype"] = "alpha";
      digits["columns"] = 1;
      digits["rows"] = 1;
      digits["repeating"] = false;
      digits["filename"] = "cluster_digits.png";
      Json::Value strip(Json::objectValue);
      // A single 512 x 64 coverage strip under id 3000, declared at that size for every density.
      strip["textureid"] = 3000;
      strip["texturelocation"] = ids({0, 0});
      strip["texturename"] = "cluster_digits";
      for (int density = 0; density < 6; ++density) {
        strip["texturewidth"].append(512);
        strip["textureheight"].append(64);
      }
      digits["textureatlas"].append(strip);
      atlases.append(digits);
    }

    // The position marker's nine images, each named as the marker looks it up.
    const char* const markers[9] = {"ccp_3d",           "ccp_2d",         "ccp",
                                    "ccpsmall_2d",      "ccpmedium_2d",   "ccp_arrow_extra1",
                                    "ccp_arrow_extra2", "ccp_dot_extra1", "ccp_dot_extra2"};
    const char* const suffixes[3] = {".png", "@2x.png", "@3x.png"};
    const int markerScale[3] = {1, 2, 3};
    for (int index = 0; index < 9; ++index) {
      for (int variant = 0; variant < 3; ++variant) {
        const std::string name = std::string(markers[index]) + suffixes[variant];
        Json::Value single(Json::arrayValue);
        Json::Value marker =
            texture(KitTextures::kMarkerBase + index * 3 + variant, 0, 0, 32, 32, name);
        // Overrides the density scaling from texture(). A variant's file is fixed, so every
        // density declares that file's size: 32, 64 or 96.
        for (int density = 0; density < 6; ++density) {
          marker["texturewidth"][density] = 32 * markerScale[variant];
          marker["textureheight"][density] = 32 * markerScale[variant];
        }
        single.append(marker);
        Json::Value markerAtlas(Json::objectValue);
        markerAtlas["class"] = "default";
        markerAtlas["colortype"] = "rgba";
        markerAtlas["columns"] = 1;
        markerAtlas["rows"] = 1;
        markerAtlas["repeating"] = false;
        markerAtlas["filename"] = name;
        markerAtlas["textureatlas"] = single;
        atlases.append(markerAtlas);
      }
    }

    // Traffic icons by incident kind and colour swatches by slot.
    const char* const kinds[9] = {"undefined", "incident", "construction", "event",  "flow",
                                  "weather",   "police",   "blocked",      "cluster"};
    const char* const slots[9] = {"red",   "orange",   "blue",   "blocked",  "cluster",
                                  "red3d", "orange3d", "blue3d", "blocked3d"};
    Json::Value trafficIcons(Json::arrayValue);
    for (int kind = 0; kind < 9; ++kind) {
      // Four columns per row, so kind 8, "cluster", lands in column 0, row 2 of the 4 x 4 grid.
      trafficIcons.append(texture(KitTextures::kTrafficKindBase + kind, kind % 4, kind / 4, 32, 32,
                                  kinds[kind], true));
    }
    atlases.append(atlas("traffic_icons", 4, 4, false, false, trafficIcons));
    Json::Value swatches(Json::arrayValue);
    for (int slot = 0; slot < 9; ++slot) {
      swatches.append(texture(KitTextures::kTrafficSlotBase + slot, slot % 4, slot / 4, 16, 16,
                              slots[slot], true));
    }
    // The swatches are 16-point cells and, unlike the icons, are marked repeating.
    atlases.append(atlas("traffic_colors", 4, 4, false, true, swatches));

    // Annotation and search pins.
    Json::Value pins(Json::arrayValue);
    const int pinIds[] = {33,
                          29,
                          30,
                          31,
                          40,
                          41,
                          43,
                          83,
                          86,
                          KitTextures::kSearchResultPin,
                          KitTextures::kSearchResultAlternatePin};
    // Eleven pins fill a 4 x 4 custom atlas row by row, so the eleventh sits at column 2, row 2.
    for (std::size_t index = 0; index < std::size(pinIds); ++index) {
      const int column = static_cast<int>(index % 4);
      const int row = static_cast<int>(index / 4);
      pins.append(
          texture(pinIds[index], column, row, 32, 32, "pin_" + std::to_string(pinIds[index])));
    }
    atlases.append(atlas("custom_pins", 4, 4, true, false, pins));
    // The plate behind pop-up street names: 32 points wide, so that its end caps (cut at
    // 1/32 of the image per point) keep the image's own corners.
    Json::Value popup(Json::arrayValue);
    popup.append(texture(kPopupTexture, 0, 0, 32, 32, "popup_background"));
    atlases.append(atlas("popup_background", 1, 1, true, false, popup));
    return atlases;
  }

  Json::Value navigation() const {
    Json::Value navigation(Json::objectValue);
    // The road and shape code sets grow from low to high detail, and each set contains the one
    // below it.
    navigation["road"]["high"] = ids({9, 10, 24, 25, 13, 14, 17, 18});
    navigation["road"]["medium"] = ids({9, 10, 24, 25, 13, 14});
    navigation["road"]["low"] = ids({9, 10, 24, 25});
    navigation["shape"]["high"] = ids({1012, 1003, 1129});
    navigation["shape"]["medium"] = ids({1012, 1003});
    navigation["shape"]["low"] = ids({1012});
    Json::Value& arrow = navigation["advisor"]["arrow"];
    arrow["color"] = hexColor(p_.route);
    arrow["outlinecolor"] = "FFFFFF";
    arrow["shadowcolor"] = "00000040";
    arrow["shadowoutline"] = "00000020";
    arrow["routearrows"] = true;
    Json::Value& advice = navigation["advisor"]["advice"];
    advice["backgroundcolor"] = hexColor(p_.land);
    advice["routecolor"] = hexColor(p_.route);
    advice["allowedcolor"] = hexColor(p_.minor);
    advice["forbiddencolor"] = hexColor(p_.accent);
    advice["advicewidth"] = 512;
    advice["adviceheight"] = 512;
    navigation["horizon"] = hexColor(p_.water);
    navigation["sky"] = "sky.png";
    Json::Value& marker = navigation["ccp"];
    marker["headingcolor"] = hexColor(p_.marker);
    marker["headingtexture"] = KitTextures::kMarkerHeading;
    // The accuracy circles reuse the marker colour with alpha suffixes, "30" for the inner circle
    // and "80" for the outer.
    marker["accuracyinnercirclecolor"] = hexColor(p_.marker) + "30";
    marker["accuracyoutercirclecolor"] = hexColor(p_.marker) + "80";
    marker["largesize"] = false;
    const char* const levels[5] = {"routetrafficnone", "routetrafficminor", "routetrafficmoderate",
                                   "routetrafficmajor", "routetrafficblocked"};
    // Route traffic levels 0 to 4 take traffic colours 0 to 4 and a type equal to their index.
    for (int type = 0; type < 5; ++type) {
      Json::Value& level = navigation["routetraffic"][levels[type]];
      level["routetrafficcolor"] = hexColor(p_.traffic[type]);
      level["routetraffictype"] = type;
    }
    return navigation;
  }

  Json::Value cluster() const {
    Json::Value cluster(Json::objectValue);
    cluster["clusterfontid"] = ids({12, 12, 12, 12});
    cluster["earclustertextcolor"] = "FFFFFF";
    cluster["earclustertextoutlinecolor"] = hexColor(p_.labelText);
    cluster["custompinclustertextcolor"] = "FFFFFF";
    cluster["custompinclustertextoutlinecolor"] = hexColor(p_.labelText);
    cluster["customearclustertextcolor"] = "FFFFFF";
    cluster["customearclustertextoutlinecolor"] = hexColor(p_.labelText);
    cluster["customrecentsiconcolor"] = hexColor(p_.accent);
    cluster["foursquareclusterfontcolor"] = "FFFFFF";
    cluster["foursquareclusterfontoutlinecolor"] = hexColor(p_.labelText);
    return cluster;
  }

  Json::Value city() const {
    Json::Value city(Json::objectValue);
    city["capitalfontid"] = ids({6, 6, 5, 5});
    city["heatmapfontid"] = ids({5, 5, 4, 4});
    // Each row is one city POI level: icon scale, text scale and brightness, the last written as
    // an integer.
    const double scales[3][3] = {{1.25, 1.5, 0.0}, {1.0, 1.25, 10.0}, {0.75, 1.0, 30.0}};
    for (const auto& scale : scales) {
      Json::Value level(Json::objectValue);
      level["iconscalefactor"] = scale[0];
      level["scalefactor"] = scale[1];
      level["brightnessfactor"] = static_cast<int>(scale[2]);
      level["outlinealphafactor"] = 255;
      city["citypoilevels"].append(level);
    }
    city["failoverscalefactor"] = 0.75;
    city["importantpois"] = ids({82, 193, 69});
    city["levelthresholds"].append(0.25);
    city["levelthresholds"].append(0.5);
    city["levelthresholds"].append(0.75);
    return city;
  }

  static Json::Value traffic() {
    Json::Value traffic(Json::objectValue);
    traffic["fc1TrafficZoomThreshold"] = ids({8, 9, 10, 11});
    traffic["fc3TrafficZoomThreshold"] = ids({11, 12, 13, 14});
    return traffic;
  }

  static Json::Value categories() {
    Json::Value categories(Json::objectValue);
    categories["watercategory"] = "1003,1004,1012";
    categories["forrestgrass"] = "1005,1010";
    categories["landresidential"] = "1001,1002";
    categories["specialpoly"] = "1006,1007,1008";
    return categories;
  }

  const KitStyle& style_;
  const StylePalette& p_;
  const MappingCodes& codes_;
};

// Appends code and level pairs, keeping only the first entry for each code, so a later duplicate's
// level is ignored. Every call here passes buildings as true, so code 1020 is removed later, in
// buildStyleDocument.
void readList(const Json::Value& list, const char* codeKey, bool buildings,
              std::vector<MappingCodes::Code>& out) {
  for (const Json::Value& rule : list) {
    const int code = rule[codeKey].asInt();
    const int level = rule["level"].asInt();
    if (!buildings && code == 1020) {
      continue;
    }
    bool known = false;
    for (const auto& entry : out) {
      known = known || entry.code == code;
    }
    if (!known) {
      out.push_back({code, level});
    }
  }
}

}  // namespace

int roadShowFromZoom(int level) {
  // The level is clamped to 1..5 before lookup, so entry 0 is never read: level 3 shows from 11,
  // level 0 from 8 and level 9 from 14.
  constexpr int kShowFrom[6] = {0, 8, 10, 11, 12, 14};
  return kShowFrom[std::clamp(level, 1, 5)];
}

bool readMappingCodes(const std::string& path, MappingCodes& codes, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  Json::Value root;
  Json::CharReaderBuilder builder;
  // On a parse failure the parser writes its own message into error and false is returned.
  if (!Json::parseFromStream(builder, in, &root, &error)) {
    return false;
  }
  // The lists are appended to, so entries already present stay first and win over duplicates. The
  // sea goes in before any shape rule, so a mapped 1012 is dropped as a duplicate and the sea
  // keeps level 5.
  readList(root["roads"], "type", true, codes.roads);
  codes.shapes.push_back({kSeaCode, kSeaLevel});
  readList(root["shapeAreas"], "code", true, codes.shapes);
  readList(root["shapeLines"], "code", true, codes.shapes);
  readList(root["pois"], "code", true, codes.pois);
  return true;
}

Json::Value buildStyleDocument(const KitStyle& style, const MappingCodes& codes) {
  // Works on a copy, so the caller's codes keep 1020 even when this palette has no buildings.
  MappingCodes drawn = codes;
  if (!style.palette.buildings) {
    std::erase_if(drawn.shapes, [](const MappingCodes::Code& code) { return code.code == 1020; });
  }
  return DocumentBuilder(style, drawn).build();
}

std::string styleText(const Json::Value& document) {
  Json::StreamWriterBuilder builder;
  // One-space indentation and six significant digits for numbers, with a newline ending the text.
  builder["indentation"] = " ";
  builder["precision"] = 6;
  return Json::writeString(builder, document) + "\n";
}
