#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/json/JsonValue.h"
#include "platform/plist/PlistFile.h"
#include "tests/platform/files/ScratchFolder.h"

namespace fs = std::filesystem;
using platform::PlistArray;
using platform::PlistDictionary;

namespace {

std::string monacoExtract() {
  const char* shared = std::getenv("YPK_SHARED_DIR");
  return (fs::path(shared == nullptr ? "." : shared) / "data/osm/monaco.osm.pbf").string();
}

int runGuidegen(const fs::path& out, const std::string& cities) {
  const std::string command = std::string(GUIDEGEN_EXECUTABLE) + " --osm '" + monacoExtract() +
                              "' --out '" + out.string() + "' " + cities + " 2>/dev/null";
  return std::system(command.c_str());
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Guidegen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(monacoExtract())) {
      GTEST_SKIP() << "no extract at " << monacoExtract();
    }
  }
};

}  // namespace

TEST_F(Guidegen, WritesTheSameFilesTwice) {
  ScratchFolder first;
  ScratchFolder second;
  const std::string cities =
      "--city Monaco --city 'La Turbie' --map-code mc_city.new --map-code lt";
  ASSERT_EQ(runGuidegen(first.path(), cities), 0);
  ASSERT_EQ(runGuidegen(second.path(), cities), 0);
  for (const char* file :
       {"cities.json", "activities.plist", "guides/1/articles.json", "guides/2/articles.json"}) {
    EXPECT_FALSE(readFile(first / file).empty()) << file;
    EXPECT_EQ(readFile(first / file), readFile(second / file)) << file;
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
  EXPECT_EQ(monaco.at("cityid"), platform::PlistValue("1"));
  EXPECT_EQ(turbie.at("cityid"), platform::PlistValue("2"));
  EXPECT_EQ(monaco.at("citymapcode"), platform::PlistValue("monaco"));
  EXPECT_EQ(monaco.at("cityedgenorth").type(), platform::PlistType::Real);
  EXPECT_EQ(turbie.at("cityedgenorth").type(), platform::PlistType::String);
  // The municipality, not the country with its sea.
  const double north = *monaco.at("cityedgenorth").get<double>();
  const double south = *monaco.at("cityedgesouth").get<double>();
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
    EXPECT_TRUE(id.back() == '1' || id.back() == '2') << id;
    nodeNumbers |= id.back() == '1' && spot.at("latitude").type() == platform::PlistType::Real;
    wayTexts |= id.back() == '2' && spot.at("latitude").type() == platform::PlistType::String;
    const std::string activity = *spot.at("activity").get<std::string>();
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
  EXPECT_TRUE(prices.count("#free#|") && prices.count("#noprice#|") &&
              prices.count("10-20|&euro;") && prices.count("5|&#8364;") &&
              prices.count("12|&#163;"));
  EXPECT_TRUE(usernames.count(""));
  const auto activities = platform::readPlistFile(out / "activities.plist");
  ASSERT_TRUE(activities);
  const auto& list = *activities->get<PlistDictionary>()->at("activities").get<PlistArray>();
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0].get<PlistDictionary>()->at("id"), platform::PlistValue("0"));
}

TEST_F(Guidegen, UnknownCityIsAnError) {
  ScratchFolder out;
  EXPECT_NE(runGuidegen(out.path(), "--city Atlantis"), 0);
  EXPECT_NE(runGuidegen(out.path(), "--city Monaco --map-code a --map-code b"), 0);
  EXPECT_FALSE(fs::exists(out / "cities.json"));
}
