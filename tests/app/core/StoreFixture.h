#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/core/DataManager.h"
#include "platform/json/JsonValue.h"
#include "tests/platform/files/ScratchFolder.h"

// The source folder of the hand-written fixtures.
inline std::filesystem::path fixturesFolder() {
  const char* source = std::getenv("YPK_SOURCE_DIR");
  return std::filesystem::path(source == nullptr ? "." : source) / "tests/app/core/fixtures";
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline platform::PlistArray readRecords(const std::filesystem::path& path) {
  auto parsed = platform::parseJson(readFile(path));
  if (!parsed || parsed->get<platform::PlistArray>() == nullptr) {
    ADD_FAILURE() << "no JSON array in " << path;
    return {};
  }
  return *parsed->get<platform::PlistArray>();
}

// A fresh application container (documents, library, settings) over a bundle of
// resources, with its own store. The bundle defaults to the fixtures.
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { makeStore(fixturesFolder()); }

  void makeStore(const std::filesystem::path& bundle) {
    store.reset();
    defaults = std::make_unique<platform::UserDefaults>(scratch / "defaults.plist");
    store = std::make_unique<DataManager>(platform::AppFolders(scratch / "container"),
                                          platform::Bundle(bundle), *defaults);
  }

  std::filesystem::path documents() const { return store->applicationDocumentsPath(); }

  CityRecord city(const std::string& key) const {
    return *store->config()->at(key).get<platform::PlistDictionary>();
  }

  // Installs the city and opens its guide with the fixture spots.
  void openFixtureGuide(const std::string& key = "monaco") {
    ASSERT_FALSE(store->importDataFromArray(readRecords(fixturesFolder() / "spots.json"), key));
    store->registerCity(city(key));
    ASSERT_FALSE(store->switchToCity(key));
  }

  ScratchFolder scratch;
  std::unique_ptr<platform::UserDefaults> defaults;
  std::unique_ptr<DataManager> store;
};
