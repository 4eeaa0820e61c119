/*
 * Tests the store's catalog refresh: refresh() starts an update, pumps the main loop until the
 * completion runs and returns what it was given, and stored() is the catalog file in the documents
 * folder. One test checks that a good answer is returned, saved and found by city id; the other
 * feeds bad answers one at a time and checks each gives nullopt while the stored file stays byte
 * for byte the same.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/service/ServiceFixture.h"

namespace {

class CatalogRefreshTest : public ServiceFixture {
 protected:
  // If the completion never runs, the expectation fails and nullopt is returned.
  std::optional<platform::PlistDictionary> refresh() {
    std::optional<platform::PlistDictionary> catalog;
    bool done = false;
    store->updateCatalogOnCompletion([&](std::optional<platform::PlistDictionary> answer) {
      catalog = std::move(answer);
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    return catalog;
  }

  std::filesystem::path stored() const { return store->applicationDocumentsPath() / "cities.json"; }
};

TEST_F(CatalogRefreshTest, ANewCatalogIsStoredAndLoaded) {
  // Served as text/plain and accepted; cityedgesouth may be a string or a number, and a city may
  // lack it.
  guide.on("GET", "/cities.json")
      .always(answer(R"({"monaco": {"cityname": "Monaco", "cityid": "1", "cityedgesouth": "43.72"},
                         "laturbie": {"cityname": "La Turbie", "cityid": "2", "cityedgesouth": 43.7},
                         "eze": {"cityname": "Eze", "cityid": "3"}})",
                     "text/plain"));
  const auto catalog = refresh();
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->size(), 3u);
  EXPECT_EQ(store->cityWithId("2")->at("cityname"), platform::PlistValue("La Turbie"));
  EXPECT_TRUE(store->cityWithId("3"));
  EXPECT_NE(readFile(stored()).find("\"eze\""), std::string::npos);
}

TEST_F(CatalogRefreshTest, BadAnswersLeaveTheStoredCatalogAlone) {
  const std::string before = readFile(stored());
  // The fixture must already hold a catalog file for the comparisons below to mean anything.
  ASSERT_FALSE(before.empty());
  standin::Rule cut =
      answer(R"({"monaco": {"cityname": "Monaco", "cityid": "1"}})" + std::string(5000, ' '),
             "application/json");
  // dropAfter makes the answer stop early, so a truncated body must be refused.
  cut.dropAfter = 20;
  struct Case {
    const char* label;
    standin::Rule rule;
  };
  const std::vector<Case> cases = {
      {"status 500",
       answer(R"({"eze": {"cityname": "Eze", "cityid": "3"}})", "application/json", 500)},
      {"empty", answer("", "application/json")},
      {"not json", answer("not json", "application/json")},
      {"array", answer("[]", "application/json")},
      {"string", answer("\"x\"", "application/json")},
      {"html", answer(R"({"eze": {"cityname": "Eze", "cityid": "3"}})", "text/html")},
      {"octet stream", answer("{}", "application/octet-stream")},
      {"cut off", cut},
      {"parent key", answer(R"({"../x": {"cityname": "X", "cityid": "9"}})", "application/json")},
      {"nested key", answer(R"({"a/b": {"cityname": "X", "cityid": "9"}})", "application/json")},
  };
  auto route = guide.on("GET", "/cities.json");
  for (const auto& c : cases) {
    // Each rule serves exactly one request, so each refresh sees only its own bad answer.
    route.next(1, c.rule);
    EXPECT_EQ(refresh(), std::nullopt) << c.label;
    EXPECT_EQ(readFile(stored()), before) << c.label;
  }
  // After all the refused answers the earlier catalog is still loaded.
  EXPECT_TRUE(store->cityWithId("1"));
}

}  // namespace
