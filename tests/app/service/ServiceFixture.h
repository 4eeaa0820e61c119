#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/service/ApplicationSettings.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/ui/AlertPresenter.h"
#include "tests/app/service/ApiFixture.h"
#include "tools/standin/server.h"

// A store over a fresh container whose catalog holds Monaco ("1") and La Turbie
// ("2"), a stand-in guide service and upload service on loopback, and the settings
// pointing at them. The test's thread is the main thread.
class ServiceFixture : public ApiFixture {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    // The process's own folders (the download manager's library, say) stay in the scratch.
    ::setenv("YPK_HOME", (scratch / "home").c_str(), 1);
    const auto bundle = scratch / "bundle";
    std::filesystem::create_directories(bundle);
    const char* source = std::getenv("YPK_SOURCE_DIR");
    const std::filesystem::path fixtures =
        std::filesystem::path(source == nullptr ? "." : source) / "tests/app/core/fixtures";
    std::filesystem::copy_file(fixtures / "activities.plist", bundle / "activities.plist");
    writeFile(bundle / "cities.json", bundledCatalog());
    ApplicationSettings settings;
    settings.guideServiceRoot = guide.baseUrl() + "/";
    settings.uploadServiceBase = upload.baseUrl();
    startApi(bundle, settings);
  }

  static std::string bundledCatalog() {
    return R"({"monaco": {"cityname": "Monaco", "cityid": "1"},
               "laturbie": {"cityname": "La Turbie", "cityid": "2"}})";
  }

  static void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }

  CityRecord city(const std::string& key) const {
    return *store->config()->at(key).get<platform::PlistDictionary>();
  }

  static standin::Rule answer(std::string body, std::string contentType, int status = 200) {
    standin::Rule rule = standin::Rule::text(std::move(body), status);
    rule.headers.emplace_back("Content-Type", std::move(contentType));
    return rule;
  }

  static std::vector<std::string> alertTitles() {
    std::vector<std::string> titles;
    for (const auto& alert : platform::AlertPresenter::shared().visibleAlerts()) {
      titles.push_back(alert.title);
    }
    return titles;
  }

  standin::Server guide;
  standin::Server upload;
};
