/*
 * Loads style JSON through the fixture's `load` and checks the parsed result through `findStyle`,
 * `getStyles`, `snapshot` and the collection's other accessors. The second argument of `load`,
 * where given, is the detail level used for picks from per-level arrays, as the detail-level tests
 * show. Style entries are walked in the order the JSON library lists members. An entry's values
 * build on the record before it, and zoom gaps are filled with copies. Values of the wrong kind or
 * range leave fields unchanged. Several tests also count lines in the fixture's styler log through
 * `stylerLines` and `stylerLog`.
 */
#include <json/json.h>

#include <string>

#include "shared/vxcc/style/GroundColor.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleKeyMaps.h"
#include "tests/shared/vxcc/style/StyleFixture.h"

namespace {

using Map = StyleCollection::StyleMap;

// Adds nothing to StyleFixture; every helper used below (`load`, `stylerLines`, `stylerLog`) comes
// from it.
class StyleWalkTest : public StyleFixture {};

// The walk depends on member order, so this pins the library's ordering: "B" (byte 0x42) sorts
// before "a" and "b", whatever the insertion order.
TEST_F(StyleWalkTest, TheJsonLibraryListsMembersInAscendingByteOrder) {
  Json::Value object;
  object["b"] = 1;
  object["a"] = 2;
  object["B"] = 3;
  EXPECT_EQ(object.getMemberNames(), (std::vector<std::string>{"B", "a", "b"}));
}

// Pins the size of each key table and a few fixed codes, so adding or renumbering a key makes this
// test fail until it is updated on purpose.
TEST_F(StyleWalkTest, KeyTablesHoldTheWholeVocabulary) {
  EXPECT_EQ(StyleKeys::sections().size(), 12u);
  EXPECT_EQ(StyleKeys::sectionKeys().size(), 66u);
  EXPECT_EQ(StyleKeys::elementKeys().size(), 52u);
  EXPECT_EQ(StyleKeys::propertyKeys().size(), 65u);
  EXPECT_EQ(StyleKeys::elementKeys().at("headingtexture"), StyleKeys::kTextureId);
  EXPECT_EQ(StyleKeys::sectionKeys().at("routetraffic"), 66);
  EXPECT_EQ(StyleKeys::elementKeys().at("texturecentery"), 51);
  EXPECT_EQ(StyleKeys::propertyKeys().at("blendtype"), 64);
}

// "12.3" then "12.7" leaves zooms 4 to 6 without entries; they are filled with copies of 12.3. The
// entry without an id takes the next zoom after 12.7, and the gap between 5.7 and 6.10 is filled
// under code 5.
TEST_F(StyleWalkTest, EntriesFillGapsWithCopiesOfThePreviousEntry) {
  const auto style = load(R"({"style": [
    {"id": "12.3", "line": {"fill": {"color": "FF0000", "width": 2}}},
    {"id": "12.7", "line": {"fill": {"width": 4}}},
    {"line": {"fill": {"width": 5}}},
    {"id": "5.7"}, {"id": "6.10"}]})");
  // Zoom 3 is the entry itself and 4 to 6 are copies, yet each copy carries its own zoom and id
  // text, such as "12.5".
  for (uint16_t zoom = 3; zoom <= 6; ++zoom) {
    const auto record = style->findStyle(Map::Styles, 12, zoom);
    ASSERT_NE(record, nullptr) << zoom;
    EXPECT_EQ(record->line.fillWidth, 2.0f);
    EXPECT_EQ(record->idText, "12." + std::to_string(zoom));
    EXPECT_EQ(record->zoom, zoom);
  }
  EXPECT_EQ(style->findStyle(Map::Styles, 12, 7)->line.fillWidth, 4.0f);
  // 12.7 sets only a width, so the red colour comes from 12.3: each record starts as a copy of the
  // previous one.
  EXPECT_EQ(style->findStyle(Map::Styles, 12, 7)->line.fillColor.text, "FF0000");
  // No id after 12.7: 12.8.
  EXPECT_EQ(style->findStyle(Map::Styles, 12, 8)->line.fillWidth, 5.0f);
  EXPECT_EQ(style->findStyle(Map::Styles, 12, 8)->idText, "12.8");
  // 5.7 then 6.10: the fill uses the previous entry's code.
  EXPECT_NE(style->findStyle(Map::Styles, 5, 8), nullptr);
  EXPECT_NE(style->findStyle(Map::Styles, 5, 9), nullptr);
  // The gap 6.8 and 6.9 belongs to code 5, so code 6 has nothing until its own zoom 10.
  EXPECT_EQ(style->findStyle(Map::Styles, 6, 8), nullptr);
  EXPECT_NE(style->findStyle(Map::Styles, 6, 10), nullptr);
  // Nothing is filled below the first zoom of a code: zoom 2 of code 12 stays empty.
  EXPECT_EQ(style->findStyle(Map::Styles, 12, 2), nullptr);
}

TEST_F(StyleWalkTest, LookupsAnswerExactZoomsAndWidthsPerZoom) {
  const auto style = load(R"({"zoom": [{"level": 11, "3dzoomfactor": 3}],
    "style": [
    {"id": "12.1", "line": {"fill": {"width": 2}}},
    {"id": "12.5", "line": {"fill": {"width": 3}}}, {"id": "12.18"},
    {"id": "40.2", "point": {"fill": {"size": 4}}}]})");
  // Zoom 3 lies between 12.1 and 12.5, so it is a copy of 12.1 with width 2.
  const auto copy = style->findStyle(Map::Styles, 12, 3);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->line.fillWidth, 2.0f);
  // Gaps are filled only up to a later id of the same code; with 12.5 last, zoom 6 has no record.
  EXPECT_EQ(load(R"({"style": [{"id": "12.1"}, {"id": "12.5"}]})")->findStyle(Map::Styles, 12, 6),
            nullptr);
  std::vector<float> widths;
  // `getStyles` writes one width per zoom 0 to 18, 19 slots; code 40 is a point with no line
  // width, so every slot is 0.
  style->getStyles(Map::Styles, 40, widths, 0);
  EXPECT_EQ(widths, std::vector<float>(19, 0.0f));
  style->getStyles(Map::Styles, 12, widths, 0);
  EXPECT_EQ(widths[1], 2.0f);
  EXPECT_EQ(widths[5], 3.0f);
  // Slot 6 is a copy of 12.5, filled because 12.18 follows.
  EXPECT_EQ(widths[6], 3.0f);
  // In 3D the factor of "3dzoomfactor" at level 11 belongs to zoom 12; other zooms give 0.
  const auto threeD = load(R"({"zoom": [{"level": 11}, {"3dzoomfactor": 1.5, "level": 12}],
    "style": [{"id": "9.11", "line": {"fill": {"width": 2}}}, {"id": "9.12"}]})");
  // In 3D mode, 9.12 copies width 2 from 9.11 and is scaled by the 1.5 stated for level 12: 2 ×
  // 1.5 = 3. Zoom 11 has no factor and gives 0.
  threeD->getStyles(Map::Styles, 9, widths, 1);
  EXPECT_EQ(widths[11], 0.0f);
  EXPECT_EQ(widths[12], 3.0f);
}

TEST_F(StyleWalkTest, RecordsRestartFromDefaultsOnlyAfterZoom18) {
  const auto style = load(R"({"style": [
    {"id": "7.4", "line": {"fill": {"color": "FF0000", "width": 1}}},
    {"id": "7.5", "line": {"fill": {"width": 3}}},
    {"id": "7.18"},
    {"id": "8.3", "line": {"fill": {"width": 1}}},
    {"id": "8.3", "line": {"fill": {"width": 9}}}]})");
  // 7.5 keeps 7.4's red fill and replaces only the width, 1 becoming 3.
  const auto red = style->findStyle(Map::Styles, 7, 5);
  EXPECT_EQ(red->line.fillColor.text, "FF0000");
  EXPECT_EQ(red->line.fillWidth, 3.0f);
  // After 18 the next code starts from defaults: white fill.
  const auto next = style->findStyle(Map::Styles, 8, 3);
  // The default fill has no text but the value white.
  EXPECT_EQ(next->line.fillColor.text, "");
  EXPECT_EQ(next->line.fillColor.value, (GLColor{1, 1, 1, 1}));
  // The first of two equal ids stays.
  EXPECT_EQ(next->line.fillWidth, 1.0f);
}

TEST_F(StyleWalkTest, EntriesWithoutIdPastZoom18AreNeverStored) {
  // 100000 entries without an id, to check that a long run of them leaves nothing stored.
  std::string text = R"({"style": [)";
  for (int index = 0; index < 100000; ++index) {
    text += index == 0 ? R"({"line": {}})" : R"(,{"poly": {}})";
  }
  text += "]}";
  const auto style = load(text);
  const auto content = style->snapshot();
  EXPECT_TRUE(content->styles.empty());
  // The first entry of a file without an id is 0.19, walked and not stored.
  const auto single = load(R"({"style": [{"line": {}}, {"id": "3.2"}]})");
  // Only 3.2 is stored; the leading entry without an id is not.
  EXPECT_EQ(single->snapshot()->styles.size(), 1u);
}

TEST_F(StyleWalkTest, AMemberNamedLikeASectionSendsLaterValuesThere) {
  // Members are walked in sorted order, so "city" comes before "id"; the test expects no style
  // record for either entry, only the city value.
  const auto style = load(R"({"style": [
    {"city": {"failoverscalefactor": 0.5}, "id": "3.18"},
    {"id": "4.18"}]})");
  const auto content = style->snapshot();
  EXPECT_TRUE(content->styles.empty());
  EXPECT_EQ(content->city.failoverScaleFactor, 0.5f);
}

TEST_F(StyleWalkTest, EntryValuesFollowTheirKinds) {
  const auto style = load(R"({"fonts": [{"fontsize": 11, "id": 3}, {"fontsize": 12, "id": 4},
      {"fontsize": 13, "id": 5}, {"fontsize": 14, "id": 6}],
    "style": [
    {"id": "20.18", "line": {"fill": {"width": 2},
       "lineattributes": {"linecaptype": 2, "linepatterntypecustom": "4 2", "linejointype": 7}},
     "text": {"title": {"position": "path", "fontid": [3, 4, 5, 6]},
              "badge": {"fontid": 3, "badgeid": 9}},
     "detail": "low", "name": ["Monaco", "State"], "population": true},
    {"id": "21.18", "line": {"fill": {"width": 2.0}}, "detail": ["low"], "name": 5},
    {"id": 5, "poly": {}},
    {"id": "22.18", "text": {"title": {"position": "left"}}, "name": "Nice", "population": false}
    ]})",
                          2);
  const auto content = style->snapshot();
  // This load uses detail level 2, which picks entries from the per-level font arrays below.
  const auto first = style->findStyle(Map::Styles, 20, 18);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->line.fillWidth, 2.0f);
  // One `linecaptype` sets both the start and the end cap; a join type of 7 leaves `join` at 0.
  EXPECT_EQ(first->line.startCap, 2u);
  EXPECT_EQ(first->line.endCap, 2u);
  EXPECT_EQ(first->line.join, 0u);
  EXPECT_EQ(first->line.patternType, 13u);
  EXPECT_EQ(first->line.customDashPattern, "4 2");
  EXPECT_EQ(first->text.title.position, VXTitleStyle::kPositionPath);
  // At detail 2, fontid [3, 4, 5, 6] picks index 2, font 5, whose fontsize of 13 becomes the title
  // size.
  EXPECT_EQ(first->text.title.font.id, 5);
  EXPECT_EQ(first->text.title.size, 13.0f);
  // A single badge font id is kept as a one-element list but is not resolved into `font`.
  EXPECT_EQ(first->text.badge.fontIds, std::vector<uint32_t>{3});
  EXPECT_FALSE(first->text.badge.font.defined);
  // The string "low" gives levels 0 to 3, while the array ["low"] below gives only 3.
  EXPECT_EQ(first->detailLevels, (std::set<int32_t>{0, 1, 2, 3}));
  // `"population": true` records kind 1 and sets bit 20; `false` for code 22 leaves its bit clear.
  EXPECT_EQ(content->populationKinds.at(20), 1);
  EXPECT_TRUE(content->population.test(20));
  // From a name array, the code name is its first element.
  EXPECT_EQ(content->codeNames.at(20), "Monaco");
  // A missing badge is created empty under its id.
  ASSERT_EQ(content->badges.count(9), 1u);
  EXPECT_EQ(content->badges.at(9)->fileName, "");
  // The record's badge reference is the same object that the badges map holds under 9.
  EXPECT_EQ(first->text.badge.reference, content->badges.at(9));

  const auto second = style->findStyle(Map::Styles, 21, 18);
  EXPECT_EQ(second->line.fillWidth, 2.0f);
  EXPECT_EQ(second->detailLevels, std::set<int32_t>{3});
  // A numeric name adds no strings.
  EXPECT_TRUE(second->strings.empty());
  // "id": 5 is no id: the entry becomes 21.19 and is not stored.
  EXPECT_EQ(content->styles.count(StyleContent::recordKey(21, 19)), 0u);
  // Nor is anything stored under code 5 from the number id.
  EXPECT_EQ(content->styles.count(StyleContent::recordKey(5, 0)), 0u);

  const auto third = style->findStyle(Map::Styles, 22, 18);
  // The test expects the position "left" to give `kPositionCenter`.
  EXPECT_EQ(third->text.title.position, VXTitleStyle::kPositionCenter);
  EXPECT_FALSE(content->population.test(22));
}

TEST_F(StyleWalkTest, LevelAndLanguageCodes) {
  const auto style = load("{}");
  // Pairs of level and the code `getLevelCode` is expected to return, pinned as they stand.
  const std::pair<uint32_t, int32_t> levels[] = {{0, 0}, {1, 500}, {2, 500}, {5, 503}, {6, 0}};
  for (const auto& [level, code] : levels) {
    EXPECT_EQ(style->getLevelCode(level), code) << level;
  }
  // Language names are matched by case: "de" gives flag 2, "DE" gives flag 1.
  style->setLanguage("de");
  EXPECT_EQ(style->languageFlag(), 2);
  style->setLanguage("DE");
  EXPECT_EQ(style->languageFlag(), 1);
}

TEST_F(StyleWalkTest, TexturesBadgesAndFonts) {
  const auto style = load(R"({
    "textures": [
      {"columns": 4, "filename": "one.png", "rows": 4, "textureatlas": [
        {"textureid": 1, "texturelocation": [1, 2], "texturewidth": [1, 2, 3, 4, 5, 6]},
        {"textureid": 2, "texturelocation": [0, 0], "texturewidth": 24}]},
      {"columns": 4, "filename": ["a.png", "b.png"], "rows": 2, "textureatlas": [
        {"textureid": 3, "texturelocation": [0, 1], "texturewidth": [8]},
        {"texturename": "police", "textureid": 40, "texturetype": "traffic",
         "texturewidth": [8]},
        {"texturename": "police", "textureid": 41, "texturetype": "other",
         "texturewidth": [8]}]},
      {"columns": 0, "filename": "zero.png", "textureatlas": [
        {"textureid": 50, "texturelocation": [1, 1], "texturewidth": [8]}]}],
    "badges": [{"columns": 2, "filename": "shield.png", "id": 1, "rows": 8,
                "textcolor": "FFFFFF"}],
    "fonts": [{"detail": ["ultra", "high"], "filename": "DejaVuSans.ttf", "id": 3}]})");
  const auto content = style->snapshot();
  // 4 columns and 4 rows with location [1, 2] give u from 1/4 = 0.25 to 0.5 and v from 2/4 = 0.5
  // to 0.75. Six widths give six file-name slots, and `widthFor(5)` returns the last width, 6.
  const IconStyle& one = *content->textures.at(1);
  EXPECT_EQ(one.fileNames.size(), 6u);
  EXPECT_EQ(one.textureCoordinates, (std::array<float, 4>{0.25f, 0.5f, 0.5f, 0.75f}));
  EXPECT_EQ(one.widthFor(5), 6);
  const IconStyle& two = *content->textures.at(2);
  EXPECT_EQ(two.textureCoordinates, (std::array<float, 4>{0.0f, 0.25f, 0.0f, 0.25f}));
  // Texture 2's width is a scalar 24 rather than an array, which logs one error while its
  // coordinates are still set.
  EXPECT_EQ(stylerLines("Invalid texture width node!"), 1u) << stylerLog();
  // Rows, not columns, divide v.
  const IconStyle& three = *content->textures.at(3);
  // 2 rows with location [0, 1] give v from 1/2 = 0.5 to 1.0.
  EXPECT_EQ(three.textureCoordinates[2], 0.5f);
  EXPECT_EQ(three.textureCoordinates[3], 1.0f);
  EXPECT_EQ(three.fileNames.size(), 2u);
  // The two names fill the last two of six slots, so the first one is at 4.
  EXPECT_EQ(three.fileNames.at(4), "a.png");
  EXPECT_EQ(three.widthFor(5), 8);
  EXPECT_EQ(stylerLines("Error on m_Textures atlas["), 6u);
  EXPECT_EQ(stylerLines("Error on m_Textures atlas[4] = a.png"), 3u);
  // Only an entry typed "traffic" is listed; the "other" entry with the same name, id 41, is not.
  EXPECT_EQ(content->trafficIconTextures.at(6), 40);
  EXPECT_EQ(content->trafficIconTextures.size(), 1u);
  // Zero columns are ignored: the atlas keeps the count it had (4 here, carried over).
  EXPECT_EQ(content->textures.at(50)->textureCoordinates[1], 0.5f);
  const auto fresh = load(R"({"textures": [{"columns": 0, "rows": -1, "textureatlas": [
      {"textureid": 7, "texturelocation": [0, 0], "texturewidth": [8]}]}]})");
  // With no earlier count, zero columns and negative rows map location [0, 0] to the whole 0-1
  // square.
  EXPECT_EQ(fresh->snapshot()->textures.at(7)->textureCoordinates,
            (std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(content->badges.at(1)->rows, 8);
  EXPECT_EQ(content->badges.at(1)->textColor.text, "FFFFFF");
  // The font's detail list ["ultra", "high"] puts font 3 into the sets of levels 0 and 1 only.
  EXPECT_EQ(content->levelFontSets.at(0), std::set<int32_t>{3});
  EXPECT_EQ(content->levelFontSets.at(1), std::set<int32_t>{3});
  EXPECT_EQ(content->levelFontSets.count(2), 0u);
  EXPECT_EQ(content->fonts.at(3).fileNames, std::vector<std::string>{"DejaVuSans.ttf"});
}

TEST_F(StyleWalkTest, ZoomWorldTrafficAndCategorySettings) {
  const auto style = load(R"({
    "navigation": {"road": {"high": [3, 4], "medium": 5}},
    "zoom": [
      {"level": 0, "maxFC": [2, 3, 4, 5], "road": [3, 6], "worldtexture": true},
      {"level": 1}, {"level": 2}, {"level": 3}, {"level": 4},
      {"globetexture": true, "level": 5, "attribute": 50},
      {"level": 25, "road": 9}],
    "world": {"globecolor": {"border": "102030"}, "worldcolor": {"water": "A3CCE9"},
              "worldbackground": ["a.png", "b.png"]},
    "traffic": {"fc1TrafficZoomThreshold": 9, "fc3TrafficZoomThreshold": [12, 13]},
    "categories": {"watercategory": "1003,1004"}})",
                          1);
  const auto content = style->snapshot();
  // A per-detail array such as maxFC [2, 3, 4, 5] spreads one value into each of the four slots.
  EXPECT_EQ(content->maxFC[0], std::vector<int32_t>{2});
  EXPECT_EQ(content->maxFC[3], std::vector<int32_t>{5});
  EXPECT_EQ(content->roadCodes[0], (std::vector<int32_t>{3, 6}));
  // At detail 1 the "high" navigation codes [3, 4] are taken out of [3, 6], leaving 6.
  EXPECT_EQ(content->roadCodesWithoutNavigation[0], std::vector<int32_t>{6});
  EXPECT_EQ(content->globeTextureZoom, 5);
  EXPECT_EQ(content->worldTextureZoom[2], 0);
  // The level-25 object keeps level 5: its road joins level 5's list.
  EXPECT_EQ(content->roadCodes[5], std::vector<int32_t>{9});
  EXPECT_EQ(content->attributeCodes[5], std::vector<int32_t>{50});
  EXPECT_EQ(content->world.globeBorderColor.text, "102030");
  // The water colour is also kept as a packed integer of its six hex digits.
  EXPECT_EQ(content->world.waterColor, 0xA3CCE9u);
  // A world background given as an array logs one error per name.
  EXPECT_EQ(stylerLines("Error on m_WorldBackgroundTextures : "), 2u);
  // A scalar threshold fills every slot, 0 to 3, with 9.
  EXPECT_EQ(content->fc1TrafficZoomThresholds.at(0), 9);
  EXPECT_EQ(content->fc1TrafficZoomThresholds.at(3), 9);
  EXPECT_EQ(content->fc3TrafficZoomThresholds.count(1), 0u);
  // The two-element array [12, 13] fills slots 2 and 3, so slot 1 stays empty and each value logs
  // a line.
  EXPECT_EQ(content->fc3TrafficZoomThresholds.at(2), 12);
  EXPECT_EQ(stylerLines("m_FC3TrafficZoomThresholds["), 2u);
  EXPECT_EQ(content->categories.at("watercategory"), "1003,1004");
  // Slot 3 holds [5]; a first argument of 4 is past the four slots and gives 0.
  EXPECT_EQ(style->maxFunctionalClass(3, 0), 5);
  EXPECT_EQ(style->maxFunctionalClass(3, 17), 5);
  EXPECT_EQ(style->maxFunctionalClass(4, 0), 0);

  // At detail 2 the "high" set does not apply.
  const auto medium = load(R"({"navigation": {"road": {"high": [3, 4]}},
    "zoom": [{"level": 0, "road": 3}]})",
                           2);
  // At detail 2 road 3 stays, and no maxFC gives 0.
  EXPECT_EQ(medium->snapshot()->roadCodesWithoutNavigation[0], std::vector<int32_t>{3});
  EXPECT_EQ(medium->maxFunctionalClass(0, 3), 0);
}

TEST_F(StyleWalkTest, TheGroundIsTheOpaqueLandColourNotTheWater) {
  const auto style = load(R"({"world": {"landcolor": {"landmass": "F4F1EA80"},
                                        "worldcolor": {"water": "A3CCE9", "landmass": "102030"}}})");
  StyleCollectionSlot slot{style.get()};
  // The 8-digit land colour gives its first three bytes over 255 with alpha forced to 1; neither
  // the water nor the worldcolor landmass is used.
  const GLColor ground = groundColor(&slot);
  EXPECT_FLOAT_EQ(ground.r, 0xF4 / 255.0f);
  EXPECT_FLOAT_EQ(ground.g, 0xF1 / 255.0f);
  EXPECT_FLOAT_EQ(ground.b, 0xEA / 255.0f);
  EXPECT_FLOAT_EQ(ground.a, 1.0f);

  StyleCollectionSlot none{nullptr};
  // Both a slot holding no collection and no slot at all give opaque black.
  for (const StyleCollectionSlot* missing : {&none, static_cast<StyleCollectionSlot*>(nullptr)}) {
    const GLColor black = groundColor(missing);
    EXPECT_EQ(black.r + black.g + black.b, 0.0f);
    EXPECT_EQ(black.a, 1.0f);
  }
}

TEST_F(StyleWalkTest, ZoomTablesOfListedCodes) {
  const auto style = load(R"({
    "zoom": [{"level": 3, "road": 12, "shape": 1001, "poi": 40}],
    "style": [{"id": "12.3", "line": {"fill": {"color": "FF0000", "width": 2},
                                       "outline": {"width": 1}}},
              {"id": "12.18"},
              {"id": "1001.3", "poly": {"fill": {"color": "00FF00"}, "outline": {"width": 0.5}}},
              {"id": "40.3", "point": {}}]})");
  const auto content = style->snapshot();
  // Only codes listed under a zoom object ("road" and "shape" here) get a table, indexed by zoom;
  // index 3 holds 12.3's width, outline and red fill.
  const VXFeatureProperties& road = content->lineZoomTables.at(12)[3];
  EXPECT_EQ(road.width, 2.0f);
  EXPECT_EQ(road.outlineWidth, 1.0f);
  EXPECT_EQ(road.fillColor, (GLColor{1, 0, 0, 1}));
  // Zooms before the first entry stay default-constructed.
  EXPECT_EQ(content->lineZoomTables.at(12)[2], VXFeatureProperties{});
  const VXFeatureProperties& area = content->lineZoomTables.at(1001)[3];
  // A polygon entry contributes no line width, only its outline of 0.5.
  EXPECT_EQ(area.width, 0.0f);
  EXPECT_EQ(area.outlineWidth, 0.5f);
  EXPECT_EQ(content->lineZoomTables.count(40), 0u);
}

TEST_F(StyleWalkTest, ClusterCityAndNavigationSettings) {
  const auto style = load(R"({
    "navigation": {"ccp": {"headingtexture": 12},
      "routetraffic": {"routetrafficmajor": {"routetrafficcolor": "FF0000", "routetraffictype": 1},
                       "routetrafficminor": {"routetrafficcolor": "00FF00", "routetraffictype": 1}},
      "advisor": {"advice": {"advicewidth": 256}}},
    "cluster": {"clusterfontid": [4, 5, 6, 7]},
    "city": {"capitalfontid": [1, 2, 3],
             "citypoilevels": [{"iconscalefactor": 1, "scalefactor": 1},
                               {"iconscalefactor": 2, "scalefactor": 1.5}]}})",
                          3);
  const auto content = style->snapshot();
  // This load uses detail level 3.
  EXPECT_EQ(content->navigation.positionMarker.textureId, 12);
  // Both route-traffic entries use type 1, and only one colour is kept: the red of the major
  // entry.
  EXPECT_EQ(content->navigation.routeTrafficColors.size(), 1u);
  EXPECT_EQ(content->navigation.routeTrafficColors.at(1), (GLColor{1, 0, 0, 1}));
  EXPECT_EQ(content->navigation.adviceSizes.adviceWidth, 256.0f);
  EXPECT_TRUE(content->navigation.advice);
  // At detail 3, fontid [4, 5, 6, 7] picks 7, and all four ids are still kept.
  EXPECT_EQ(content->cluster.fontId, 7);
  EXPECT_EQ(content->cluster.fontIds.size(), 4u);
  // Two POI level objects leave one level, the second with scale 1.5.
  ASSERT_EQ(content->city.poiLevels.size(), 1u);
  EXPECT_EQ(content->city.poiLevels[0].scaleFactor, 1.5f);
  // A three-element capital font array logs one error per element.
  EXPECT_EQ(stylerLines("Error on m_City.mCapitalFontIDs : "), 3u);
}

TEST_F(StyleWalkTest, IdsOutsideCodeDotZoomTakeTheNoIdRule) {
  // Each id breaks the code.zoom form, the zoom or code range, or the digit-only rule.
  const std::string ids[] = {"12",   "12.",   "12.5.3",  "a.b",
                             "-1.3", "12.19", "40000.3", std::string(30, '1') + ".3",
                             "+1.3", " 1.3"};
  for (const std::string& id : ids) {
    // After 7.4 an entry without a valid id becomes 7.5.
    const auto style = load(R"({"style": [{"id": "7.4"}, {"id": ")" + id + R"(", "poly": {}}]})");
    const auto content = style->snapshot();
    // The test expects two records, 7.4 and 7.5, since the bad id is treated like a missing one.
    EXPECT_EQ(content->styles.size(), 2u) << id;
    const auto record = content->find(false, 7, 5);
    ASSERT_NE(record, nullptr) << id;
    EXPECT_TRUE(record->polygon.enabled) << id;
  }
  // The bounds themselves are accepted: code 32767 with zoom 18, and 0.0.
  const auto valid = load(R"({"style": [{"id": "32767.18"}, {"id": "0.0"}]})");
  EXPECT_NE(valid->findStyle(Map::Styles, 32767, 18), nullptr);
  EXPECT_NE(valid->findStyle(Map::Styles, 0, 0), nullptr);
}

// Each value kind over wrong types and out-of-range numbers: the field keeps its value.
TEST_F(StyleWalkTest, ValuesOfTheWrongKindOrRangeAreIgnored) {
  // The JSON literal to insert and whether it is expected to change the field from its default.
  struct Case {
    const char* value;
    bool sets;
  };
  // "width" is real or integer; the elements of an array are walked under the array's key.
  for (const Case& width :
       {Case{"2", true}, Case{"2.5", true}, Case{"true", false}, Case{"\"2\"", false},
        Case{"{}", false}, Case{"[2]", true}, Case{"1e300", false}}) {
    // [2] sets the width because array elements are walked under the "width" key; 1e300 is
    // rejected as out of range.
    const auto style =
        load(std::string(R"({"style": [{"id": "3.18", "line": {"fill": {"width": )") + width.value +
             "}}}]}");
    EXPECT_EQ(style->findStyle(Map::Styles, 3, 18)->line.fillWidth != 0.0f, width.sets)
        << width.value;
  }
  // "linetype" is an unsigned integer of 0 or 1.
  for (const Case& type :
       {Case{"1", true}, Case{"1.0", false}, Case{"-1", false}, Case{"2147483648", false},
        Case{"3000000000", false}, Case{"-5000000000", false}, Case{"true", false}}) {
    // A real 1.0 and values outside 32-bit range are rejected, even where the number fits in an
    // unsigned 32-bit integer.
    const auto style = load(std::string(R"({"style": [{"id": "3.18", "line": {"lineattributes": )"
                                        R"({"linetype": )") +
                            type.value + "}}}]}");
    EXPECT_EQ(style->findStyle(Map::Styles, 3, 18)->line.lineType == 1, type.sets) << type.value;
  }
  // "failoverscalefactor" is a real only.
  for (const Case& factor : {Case{"0.5", true}, Case{"1", false}, Case{"\"0.5\"", false}}) {
    const auto style =
        load(std::string(R"({"city": {"failoverscalefactor": )") + factor.value + "}}");
    EXPECT_EQ(style->snapshot()->city.failoverScaleFactor != 0.0f, factor.sets) << factor.value;
  }
  // A texture id is a u16.
  const auto texture = load(R"({"textures": [{"filename": "a.png", "textureatlas": [
      {"textureid": 70000, "texturewidth": [1]}, {"textureid": 5, "texturewidth": [1]}]}],
    "style": [{"id": "3.18", "point": {"icon": {"texture": 70000}}},
              {"id": "4.18", "point": {"icon": {"texture": 5}}}]})");
  EXPECT_EQ(texture->findStyle(Map::Styles, 3, 18)->point.iconTexture, nullptr);
  EXPECT_NE(texture->findStyle(Map::Styles, 4, 18)->point.iconTexture, nullptr);
  // Colours of 5 characters keep the previous value; 7 and 9 take the first six digits.
  for (const Case& colour : {Case{"\"FF000\"", false}, Case{"\"FF00000\"", true},
                             Case{"\"FF0000001\"", true}, Case{"12", false}}) {
    const auto style =
        load(std::string(R"({"style": [{"id": "3.18", "line": {"fill": {"color": )") +
             colour.value + "}}}]}");
    EXPECT_EQ(style->findStyle(Map::Styles, 3, 18)->line.fillColor.value == (GLColor{1, 0, 0, 1}),
              colour.sets)
        << colour.value;
  }
}

TEST_F(StyleWalkTest, PerLevelArraysOfAnyLengthStayWithinTheLevels) {
  // Lengths below, at and above the four detail slots and the six texture slots.
  for (const int length : {0, 1, 4, 6, 7, 100}) {
    std::string array = "[";
    for (int index = 0; index < length; ++index) {
      array += (index == 0 ? "" : ",") + std::to_string(index + 1);
    }
    array += "]";
    const auto style = load(R"({"zoom": [{"level": 0, "maxFC": )" + array +
                            R"(}], "traffic": {"fc1TrafficZoomThreshold": )" + array +
                            R"(}, "textures": [{"filename": "a.png", "textureatlas": [)"
                            R"({"texturecenterx": )" +
                            array +
                            R"(, "textureid": 1,)"
                            R"( "texturewidth": )" +
                            array + "}]}]}");
    const auto content = style->snapshot();
    std::size_t appended = 0;
    for (const auto& list : content->maxFC) {
      appended += list.size();
    }
    // maxFC takes at most one value per slot, so the total is min(length, 4).
    EXPECT_EQ(appended, static_cast<std::size_t>(std::min(length, 4))) << length;
    EXPECT_LE(content->fc1TrafficZoomThresholds.size(), 4u);
    for (const auto& entry : content->fc1TrafficZoomThresholds) {
      EXPECT_GE(entry.first, 0);
    }
    if (length > 0) {
      EXPECT_LE(content->textures.at(1)->widths.size(), 6u) << length;
      // Texture widths line up with the last of six slots: length 4 starts at key 2, while length
      // 7 or 100 starts at 0 and keeps six.
      EXPECT_EQ(content->textures.at(1)->widths.begin()->first, std::max(0, 6 - length));
    }
  }
  // A font-id pick outside the array picks nothing; a detail level outside 0-3 neither.
  const auto seven = load(R"({"fonts": [{"id": 1}], "style": [{"id": "3.18",
      "text": {"title": {"fontid": [1, 1, 1]}}}]})",
                          0);
  // At detail 0 the three ids give no pick, so the title font stays undefined.
  EXPECT_FALSE(seven->findStyle(Map::Styles, 3, 18)->text.title.font.defined);
  const auto outside = load(R"({"fonts": [{"id": 1}], "style": [{"id": "3.18",
      "text": {"title": {"fontid": [1, 1, 1, 1, 1, 1, 1, 1]}}}]})",
                            7);
  EXPECT_FALSE(outside->findStyle(Map::Styles, 3, 18)->text.title.font.defined);
}

TEST_F(StyleWalkTest, DeepNestingEndsInAParseErrorOrAWalk) {
  // 5000 nested arrays end in a logged parse failure and an empty collection.
  const auto deep = load(std::string(5000, '[') + std::string(5000, ']'));
  EXPECT_TRUE(deep->snapshot()->styles.empty());
  EXPECT_NE(stylerLog().find("Failed to parse JSON configuration"), std::string::npos);
  std::string nested = R"({"style": [{"id": "3.18", "line": )";
  for (int depth = 0; depth < 200; ++depth) {
    nested += R"({"fill": )";
  }
  nested += "{}" + std::string(200, '}') + "}]}";
  // 200 nested "fill" objects are still walked, and 3.18 is recorded.
  EXPECT_NE(load(nested)->findStyle(Map::Styles, 3, 18), nullptr);
  // "style" given as an object rather than an array stores no record.
  const auto object = load(R"({"style": {"id": "3.18"}})");
  EXPECT_TRUE(object->snapshot()->styles.empty());
}

}  // namespace
