/*
 * Runs the guide generator executable as a shell command on a map extract and checks what it
 * writes to a scratch folder. That output covers the city catalog, per-city article lists,
 * pictures, an HTML zip, previews, markers, pickers and an activities plist. Helpers read files
 * back, list zip entries, read a baseline JPEG's size and pull strings or numbers out of parsed
 * plist values. Fixture tests are skipped when the shared extract is missing, while the city-area
 * tests write their own small map file. Success and failure are judged by the command's exit
 * status.
 */
#include <gtest/gtest.h>

#include <minizip/unzip.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/image/PNGReader.h"
#include "platform/json/JsonValue.h"
#include "platform/plist/PlistFile.h"
#include "tests/platform/files/ScratchFolder.h"

namespace fs = std::filesystem;
using platform::PlistArray;
using platform::PlistDictionary;

namespace {

std::string monacoExtract() {
  // YPK_SHARED_DIR chooses the root holding the extract; when it is unset, the current directory
  // is used.
  const char* shared = std::getenv("YPK_SHARED_DIR");
  return (fs::path(shared == nullptr ? "." : shared) / "data/osm/monaco.osm.pbf").string();
}

int runGuidegen(const fs::path& out, const std::string& cities) {
  // Paths are wrapped in single quotes for the shell and stderr is discarded. cities is inserted
  // as raw shell text, so callers must quote names that contain spaces themselves.
  const std::string command = std::string(GUIDEGEN_EXECUTABLE) + " --osm '" + monacoExtract() +
                              "' --out '" + out.string() + "' " + cities + " 2>/dev/null";
  return std::system(command.c_str());
}

std::string readFile(const fs::path& path) {
  // A missing file gives an empty string, which the content checks then fail on.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Guidegen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Skipping in SetUpTestSuite skips every test of the fixture when the extract is absent.
    if (!fs::exists(monacoExtract())) {
      GTEST_SKIP() << "no extract at " << monacoExtract();
    }
  }
};

// Every file below `folder` by its relative path.
std::map<std::string, std::string> allFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      // Keys are paths relative to folder, so runs written to different folders can be compared
      // file by file.
      files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    }
  }
  return files;
}

std::set<std::string> zipEntryNames(const fs::path& file) {
  std::set<std::string> names;
  // Gives an empty set when the zip cannot be opened; entries whose info cannot be read are left
  // out.
  unzFile zip = unzOpen(file.c_str());
  if (zip == nullptr) {
    return names;
  }
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK) {
      names.insert(name);
    }
  }
  unzClose(zip);
  return names;
}

// Width and height from a baseline JPEG's frame header; 0, 0 when there is none.
std::pair<int, int> jpegSize(const std::string& bytes) {
  // Finds the first baseline frame marker. In the header that follows, height sits at +5 and width
  // at +7, each two bytes big-endian; the +9 check keeps both inside the string. For example,
  // bytes 0x02 0x80 at +7 give 2*256 + 128 = 640.
  const std::size_t frame = bytes.find("\xFF\xC0");
  if (frame == std::string::npos || frame + 9 > bytes.size()) {
    return {0, 0};
  }
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  return {byte(frame + 7) * 256 + byte(frame + 8), byte(frame + 5) * 256 + byte(frame + 6)};
}

std::string text(const PlistDictionary& record, const char* key) {
  // Empty when the key is missing or its value is not a string.
  const auto found = record.find(key);
  if (found == record.end() || found->second.get<std::string>() == nullptr) {
    return {};
  }
  return *found->second.get<std::string>();
}

double number(const platform::PlistValue& value) {
  // Edges and coordinates come either as reals or as strings, so both are read. stod throws on
  // text that is not a number, and any other type reads as 0.
  if (const auto* real = value.get<double>()) {
    return *real;
  }
  if (const auto* textValue = value.get<std::string>()) {
    return std::stod(*textValue);
  }
  return 0;
}

}  // namespace

TEST_F(Guidegen, WritesTheSameFilesTwice) {
  ScratchFolder first;
  ScratchFolder second;
  // Two cities with two map codes; the same codes with a single city make the run fail (see
  // UnknownCityIsAnError).
  const std::string cities =
      "--city Monaco --city 'La Turbie' --map-code mc_city.new --map-code lt";
  ASSERT_EQ(runGuidegen(first.path(), cities), 0);
  ASSERT_EQ(runGuidegen(second.path(), cities), 0);
  for (const char* file :
       {"cities.json", "activities.plist", "guides/1/articles.json", "guides/2/articles.json"}) {
    // Spot-checks the main outputs before the full comparison.
    EXPECT_FALSE(readFile(first / file).empty()) << file;
  }
  const auto firstFiles = allFiles(first.path());
  const auto secondFiles = allFiles(second.path());
  // More than 100 files guards against both runs writing almost nothing.
  EXPECT_GT(firstFiles.size(), 100u);
  ASSERT_EQ(firstFiles.size(), secondFiles.size());
  for (const auto& [name, bytes] : firstFiles) {
    // count comes first so that at never throws for a file only the first run wrote.
    EXPECT_TRUE(secondFiles.count(name) && secondFiles.at(name) == bytes) << name;
  }
}

TEST_F(Guidegen, MonacoGuideHoldsTheMapsSpotsPicturesPagesAndPickers) {
  ScratchFolder out;
  ASSERT_EQ(runGuidegen(out.path(), "--city Monaco --city 'La Turbie'"), 0);
  const auto catalog = platform::parseJson(readFile(out / "cities.json"));
  ASSERT_TRUE(catalog);
  const auto& monaco = *catalog->get<PlistDictionary>()->at("monaco").get<PlistDictionary>();
  // Read through number because Monaco's edges are reals while other cities' edges can be strings.
  const double south = number(monaco.at("cityedgesouth"));
  const double north = number(monaco.at("cityedgenorth"));
  const double west = number(monaco.at("cityedgewest"));
  const double east = number(monaco.at("cityedgeeast"));
  EXPECT_NEAR(south, 43.7248, 0.0005);
  EXPECT_NEAR(north, 43.7519, 0.0005);
  EXPECT_NEAR(west, 7.4090, 0.0005);
  EXPECT_NEAR(east, 7.4399, 0.0005);

  const auto articles = platform::parseJson(readFile(out / "guides/1/articles.json"));
  ASSERT_TRUE(articles);
  const auto& spots = *articles->get<PlistArray>();
  EXPECT_GE(spots.size(), 70u);
  std::cout << "Monaco spots: " << spots.size() << "\n";
  const fs::path images = out / "upload/Monaco/iphone";
  const std::string credit = "Data \xC2\xA9 OpenStreetMap contributors (ODbL).";
  std::set<std::string> profiles;
  int rascasses = 0;
  for (const auto& value : spots) {
    const auto& spot = *value.get<PlistDictionary>();
    const std::string title = text(spot, "title");
    const double latitude = number(spot.at("latitude"));
    const double longitude = number(spot.at("longitude"));
    // Every spot must lie inside Monaco's box.
    EXPECT_TRUE(latitude >= south && latitude <= north && longitude >= west && longitude <= east)
        << title;
    const std::string picture = readFile(images / text(spot, "imagelocation"));
    EXPECT_EQ(picture.substr(0, 3), "\xFF\xD8\xFF") << title;
    EXPECT_EQ(jpegSize(picture), std::make_pair(640, 426)) << title;
    EXPECT_EQ(text(spot, "image_author"), "OpenStreetMap contributors");
    const std::string article = text(spot, "text");
    // min keeps substr from throwing on an article shorter than the credit; the check then simply
    // fails.
    EXPECT_EQ(article.substr(article.size() - std::min(article.size(), credit.size())), credit);
    EXPECT_EQ(text(spot, "article_url").rfind("http://guide.example.org/monaco/", 0), 0u);
    EXPECT_EQ(text(spot, "article_url").back(), '/');
    const std::string username = text(spot, "username");
    // Rebuilds the profile page name: the ASCII letters of first and last name, lowercased, used
    // when the username is empty.
    std::string fullName = text(spot, "author_firstname") + text(spot, "author_lastname");
    std::string letters;
    for (char c : fullName) {
      const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (lower >= 'a' && lower <= 'z') {
        letters += lower;
      }
    }
    profiles.insert(username.empty() ? letters + ".html" : username + ".html");
    // Three known spots are checked field by field; the second must appear exactly once.
    if (title == "Stars n Bars") {
      EXPECT_NEAR(latitude, 43.732922, 1e-6);
      EXPECT_NEAR(longitude, 7.425791, 1e-6);
      EXPECT_EQ(text(spot, "address"), "6 Quai Antoine 1er");
      EXPECT_EQ(text(spot, "opening"), "Mo-Su 11:00-00:00");
      EXPECT_EQ(text(spot, "phone"), "+377 97 97 95 95");
      EXPECT_EQ(text(spot, "website"), "http://www.starsnbars.com/fr");
      EXPECT_EQ(text(spot, "area"), "La Condamine");
    } else if (title == "La Rascasse") {
      ++rascasses;
      EXPECT_EQ(text(spot, "opening"), "16:00-04:45");
    } else if (title ==
               "Mus\xC3\xA9"
               "e Oc\xC3\xA9"
               "anographique") {
      EXPECT_EQ(text(spot, "area"), "Monaco-Ville");
    }
  }
  EXPECT_EQ(rascasses, 1);

  // Every profile page the spots point to must be in the zip, and every entry must sit under
  // monacohtml/.
  const auto entries = zipEntryNames(out / "guides/1/html.zip");
  EXPECT_TRUE(entries.count("monacohtml/style.css"));
  for (const auto& profile : profiles) {
    EXPECT_TRUE(entries.count("monacohtml/" + profile)) << profile;
  }
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.rfind("monacohtml/", 0), 0u) << entry;
  }
  for (const char* key : {"monaco", "laturbie"}) {
    // Six previews of 640 x 1136 for each city key.
    for (int n = 1; n <= 6; ++n) {
      const std::string name = std::string(key) + "screenshot" + std::to_string(n) + ".jpg";
      EXPECT_EQ(jpegSize(readFile(out / "media/previews" / name)), std::make_pair(640, 1136))
          << name;
    }
  }
  const auto dates = platform::parseJson(readFile(out / "guides/1/dates.json"));
  ASSERT_TRUE(dates);
  EXPECT_EQ(text(*dates->get<PlistDictionary>(), "articles"), "Sat, 05 Mar 2016 00:26:02 GMT");
  const auto pickers = platform::parseJson(readFile(out / "pickers.json"));
  ASSERT_TRUE(pickers);
  // Four pickers, each with an email whose domain is checked and a non-empty password.
  ASSERT_EQ(pickers->get<PlistArray>()->size(), 4u);
  for (const auto& picker : *pickers->get<PlistArray>()) {
    const std::string email = text(*picker.get<PlistDictionary>(), "email");
    EXPECT_EQ(email.substr(email.find('@')), "@example.org");
    EXPECT_FALSE(text(*picker.get<PlistDictionary>(), "password").empty());
  }
}

TEST_F(Guidegen, CatalogAndSpotsFollowTheServiceForm) {
  ScratchFolder out;
  ASSERT_EQ(runGuidegen(out.path(), "--city Monaco --city 'La Turbie'"), 0);
  const auto catalog = platform::parseJson(readFile(out / "cities.json"));
  ASSERT_TRUE(catalog);
  const auto& cities = *catalog->get<PlistDictionary>();
  const auto& monaco = *cities.at("monaco").get<PlistDictionary>();
  const auto& turbie = *cities.at("laturbie").get<PlistDictionary>();
  // City ids and the map code are stored as strings, not numbers.
  EXPECT_EQ(monaco.at("cityid"), platform::PlistValue("1"));
  EXPECT_EQ(turbie.at("cityid"), platform::PlistValue("2"));
  EXPECT_EQ(monaco.at("citymapcode"), platform::PlistValue("monaco"));
  // Monaco's edges are reals and La Turbie's are strings, so readers must accept both kinds, as
  // number does.
  EXPECT_EQ(monaco.at("cityedgenorth").type(), platform::PlistType::Real);
  EXPECT_EQ(turbie.at("cityedgenorth").type(), platform::PlistType::String);
  // The municipality, not the country with its sea.
  const double north = *monaco.at("cityedgenorth").get<double>();
  const double south = *monaco.at("cityedgesouth").get<double>();
  // South above 43.72 and north below 43.76 keep the box to the municipality.
  EXPECT_GT(south, 43.72);
  EXPECT_LT(north, 43.76);

  const auto articles = platform::parseJson(readFile(out / "guides/1/articles.json"));
  ASSERT_TRUE(articles);
  const auto& spots = *articles->get<PlistArray>();
  ASSERT_GT(spots.size(), 20u);
  std::set<std::string> ids;
  std::set<std::string> prices;
  std::set<std::string> usernames;
  bool nodeNumbers = false;
  bool wayTexts = false;
  for (const auto& value : spots) {
    const auto& spot = *value.get<PlistDictionary>();
    const std::string id = *spot.at("id").get<std::string>();
    EXPECT_TRUE(ids.insert(id).second) << id;
    // ids end in 1 or 2. Those ending in 1 carry real latitudes and those ending in 2 string ones,
    // and both kinds must occur.
    EXPECT_TRUE(id.back() == '1' || id.back() == '2') << id;
    nodeNumbers |= id.back() == '1' && spot.at("latitude").type() == platform::PlistType::Real;
    wayTexts |= id.back() == '2' && spot.at("latitude").type() == platform::PlistType::String;
    const std::string activity = *spot.at("activity").get<std::string>();
    // activity holds JSON-array text.
    EXPECT_EQ(activity.front(), '[');
    prices.insert(*spot.at("price").get<std::string>() + "|" +
                  *spot.at("currency").get<std::string>());
    usernames.insert(*spot.at("username").get<std::string>());
    const std::string image = *spot.at("imagelocation").get<std::string>();
    EXPECT_EQ(image.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-."), std::string::npos)
        << image;
    EXPECT_EQ(*spot.at("image_url").get<std::string>(), "{upload}/Monaco/iphone/" + image);
  }
  EXPECT_TRUE(nodeNumbers);
  EXPECT_TRUE(wayTexts);
  // The price|currency pairs must include the free and no-price markers with an empty currency, as
  // well as entity-coded currencies.
  EXPECT_TRUE(prices.count("#free#|") && prices.count("#noprice#|") &&
              prices.count("10-20|&euro;") && prices.count("5|&#8364;") &&
              prices.count("12|&#163;"));
  // At least one spot has an empty username, so its profile page is the name-made one.
  EXPECT_TRUE(usernames.count(""));
  const auto activities = platform::readPlistFile(out / "activities.plist");
  ASSERT_TRUE(activities);
  const auto& list = *activities->get<PlistDictionary>()->at("activities").get<PlistArray>();
  // Seven activities, the first with id 0.
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0].get<PlistDictionary>()->at("id"), platform::PlistValue("0"));
}

// Each activity's map marker: 32 x 32, its colour at the disc's centre (16, 12), nothing in
// the corners and an opaque pointer tip at the anchor (16, 31).
TEST_F(Guidegen, MarkersShowEachActivitysColourAboveTheirAnchor) {
  ScratchFolder out;
  ASSERT_EQ(runGuidegen(out.path(), "--city Monaco"), 0);
  const auto activities = platform::readPlistFile(out / "activities.plist");
  ASSERT_TRUE(activities);
  const auto& list = *activities->get<PlistDictionary>()->at("activities").get<PlistArray>();
  ASSERT_EQ(list.size(), 7u);
  for (const auto& value : list) {
    const auto& activity = *value.get<PlistDictionary>();
    const std::string id = text(activity, "id");
    const auto read = platform::readPNGFile(out / "markers" / (id + ".png"));
    ASSERT_TRUE(read) << id << ": " << read.error();
    const platform::RGBAImage* image = &read.value();
    ASSERT_EQ(image->width, 32) << id;
    ASSERT_EQ(image->height, 32) << id;
    // The colour is hex text; for example, 3366cc becomes red 0x33, green 0x66 and blue 0xcc, with
    // alpha 255.
    const unsigned long colour = std::stoul(text(activity, "color"), nullptr, 16);
    const std::array<std::uint8_t, 4> expected{static_cast<std::uint8_t>(colour >> 16),
                                               static_cast<std::uint8_t>(colour >> 8),
                                               static_cast<std::uint8_t>(colour), 255};
    EXPECT_EQ(image->pixel(16, 12), expected) << id;
    for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
      // The corners must be fully transparent.
      EXPECT_EQ(image->pixel(x, y)[3], 0) << id << " corner " << x << "," << y;
    }
    EXPECT_EQ(image->pixel(16, 31)[3], 255) << id << " pointer tip";
    // The white ring lies between the disc (radius 10) and the edge of the head.
    EXPECT_EQ(image->pixel(16, 1), (std::array<std::uint8_t, 4>{255, 255, 255, 255})) << id;
  }
}

TEST_F(Guidegen, UnknownCityIsAnError) {
  ScratchFolder out;
  EXPECT_NE(runGuidegen(out.path(), "--city Monaco --city Atlantis"), 0);
  // Two map codes for one city are rejected too.
  EXPECT_NE(runGuidegen(out.path(), "--city Monaco --map-code a --map-code b"), 0);
  // Neither failed run writes anything into the folder.
  EXPECT_TRUE(fs::is_empty(out.path())) << "nothing is written for a wrong city";
}

// A town that is a level-6 boundary (with a level-8 boundary of another name inside), a
// village known only by its place node, and a spot in each and one in neither.
namespace {
// Ways 100 and 101 are closed squares of 0.02 and 0.004 degrees. Relation 200 makes the larger one
// Villeneuve's level-6 boundary, and 201 makes the smaller one a level-8 boundary inside it. Node
// 10 lies inside the large square but outside the small one. Node 11 is 0.0005 degrees from the
// village node, and node 12 is far from both.
constexpr const char* kCityAreas = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
 <node id="1" lat="45.0000" lon="5.0000"/>
 <node id="2" lat="45.0000" lon="5.0200"/>
 <node id="3" lat="45.0200" lon="5.0200"/>
 <node id="4" lat="45.0200" lon="5.0000"/>
 <node id="5" lat="45.0010" lon="5.0010"/>
 <node id="6" lat="45.0010" lon="5.0050"/>
 <node id="7" lat="45.0050" lon="5.0050"/>
 <node id="8" lat="45.0050" lon="5.0010"/>
 <node id="10" lat="45.0150" lon="5.0150">
  <tag k="amenity" v="restaurant"/><tag k="name" v="Chez Marius"/></node>
 <node id="11" lat="45.2005" lon="5.3005">
  <tag k="shop" v="bakery"/><tag k="name" v="Boulangerie du Four"/></node>
 <node id="12" lat="45.5000" lon="5.5000">
  <tag k="amenity" v="cafe"/><tag k="name" v="Café Lointain"/></node>
 <node id="20" lat="45.2000" lon="5.3000">
  <tag k="place" v="village"/><tag k="name" v="Hameau"/></node>
 <node id="21" lat="45.0100" lon="5.0100">
  <tag k="place" v="town"/><tag k="name" v="Villeneuve"/></node>
 <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/></way>
 <way id="101"><nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="8"/><nd ref="5"/></way>
 <relation id="200">
  <member type="way" ref="100" role="outer"/>
  <tag k="type" v="boundary"/><tag k="boundary" v="administrative"/>
  <tag k="admin_level" v="6"/><tag k="name" v="Villeneuve"/>
 </relation>
 <relation id="201">
  <member type="way" ref="101" role="outer"/>
  <tag k="type" v="boundary"/><tag k="boundary" v="administrative"/>
  <tag k="admin_level" v="8"/><tag k="name" v="Faubourg"/>
 </relation>
</osm>
)";
}  // namespace

TEST(GuidegenCityAreas, LevelSixBoundariesAndPlaceNodesMakeCities) {
  ScratchFolder work;
  const fs::path input = work / "cities.osm";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command runs.
  std::ofstream(input, std::ios::binary) << kCityAreas;
  const fs::path out = work / "out";
  const fs::path log = work / "log";
  const std::string command = std::string(GUIDEGEN_EXECUTABLE) + " --osm '" + input.string() +
                              "' --out '" + out.string() + "' --city Villeneuve --city Hameau > '" +
                              log.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << readFile(log);
  const std::string messages = readFile(log);
  EXPECT_NE(messages.find("guidegen: Villeneuve: administrative boundary of level 6"),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("guidegen: Hameau: place=village node 20 with a radius of 2000 m"),
            std::string::npos)
      << messages;

  // Titles of one guide's articles; a missing or unparsable file fails the expectation and gives
  // an empty set.
  const auto titlesOf = [&out](const char* id) {
    std::set<std::string> titles;
    const auto articles = platform::parseJson(readFile(out / "guides" / id / "articles.json"));
    EXPECT_TRUE(articles);
    if (articles) {
      for (const auto& spot : *articles->get<PlistArray>()) {
        titles.insert(*spot.get<PlistDictionary>()->at("title").get<std::string>());
      }
    }
    return titles;
  };
  // Guide 1 follows the first --city and guide 2 the second; the far-away spot is in neither.
  EXPECT_EQ(titlesOf("1"), std::set<std::string>{"Chez Marius"});
  EXPECT_EQ(titlesOf("2"), std::set<std::string>{"Boulangerie du Four"});
  const auto catalog = platform::parseJson(readFile(out / "cities.json"));
  ASSERT_TRUE(catalog);
  const auto& hameau = *catalog->get<PlistDictionary>()->at("hameau").get<PlistDictionary>();
  // About 2 km either side of the node: 0.018 degrees of latitude.
  const double north = std::stod(*hameau.at("cityedgenorth").get<std::string>());
  // Hameau's edges are strings, so they are read with stod.
  const double south = std::stod(*hameau.at("cityedgesouth").get<std::string>());
  EXPECT_NEAR(north - south, 0.036, 0.001);

  // A name that is neither a boundary nor a place is still an error.
  const std::string unknown = std::string(GUIDEGEN_EXECUTABLE) + " --osm '" + input.string() +
                              "' --out '" + (work / "none").string() +
                              "' --city Atlantis 2>/dev/null";
  EXPECT_NE(std::system(unknown.c_str()), 0);
  // The failed run must not leave a catalog behind.
  EXPECT_FALSE(fs::exists(work / "none" / "cities.json"));
}

TEST(GuidegenCityAreas, HelpStatesThePlaceRadius) {
  ScratchFolder work;
  const std::string command =
      std::string(GUIDEGEN_EXECUTABLE) + " --help > '" + (work / "help").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // --help exits 0 and states the place radius.
  EXPECT_NE(readFile(work / "help").find("a circle of 2000 m around a place node"),
            std::string::npos);
}
