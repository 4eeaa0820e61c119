#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/DataManager.h"
#include "app/service/ApplicationSettings.h"
#include "app/service/YPKAPI.h"
#include "platform/http/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/AlertPresenter.h"
#include "tests/platform/files/ScratchFolder.h"
#include "tools/standin/server.h"

// A store over a fresh container whose catalog holds Monaco ("1") and La Turbie
// ("2"), a stand-in guide service and upload service on loopback, and the settings
// pointing at them. The test's thread is the main thread.
class ServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::MainLoop::bindToCurrentThread();
    platform::AlertPresenter::shared().dismissAll();
    // The process's own folders (the download manager's library, say) stay in the scratch.
    ::setenv("YPK_HOME", (scratch / "home").c_str(), 1);
    const auto bundle = scratch / "bundle";
    std::filesystem::create_directories(bundle);
    const char* source = std::getenv("YPK_SOURCE_DIR");
    const std::filesystem::path fixtures =
        std::filesystem::path(source == nullptr ? "." : source) / "tests/app/core/fixtures";
    std::filesystem::copy_file(fixtures / "activities.plist", bundle / "activities.plist");
    writeFile(bundle / "cities.json", bundledCatalog());
    defaults = std::make_unique<platform::UserDefaults>(scratch / "defaults.plist");
    store = std::make_unique<DataManager>(platform::AppFolders(scratch / "container"),
                                          platform::Bundle(bundle), *defaults);
    ApplicationSettings settings;
    settings.guideServiceRoot = guide.baseUrl() + "/";
    settings.uploadServiceBase = upload.baseUrl();
    ApplicationSettings::install(settings);
    api = std::make_unique<YPKAPI>(*store, client);
  }

  void TearDown() override {
    store->downloadStop();
    api.reset();
    platform::MainLoop::runFor(std::chrono::milliseconds(0));
    ApplicationSettings::install({});
  }

  static std::string bundledCatalog() {
    return R"({"monaco": {"cityname": "Monaco", "cityid": "1"},
               "laturbie": {"cityname": "La Turbie", "cityid": "2"}})";
  }

  static void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }

  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Pumps the main loop until done() holds; generous, as sanitizer builds are slow.
  static bool pumpUntil(const std::function<bool()>& done) {
    return platform::MainLoop::runUntil(done, std::chrono::seconds(20));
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

  ScratchFolder scratch;
  standin::Server guide;
  standin::Server upload;
  std::unique_ptr<platform::UserDefaults> defaults;
  std::unique_ptr<DataManager> store;
  platform::HttpClient client;
  std::unique_ptr<YPKAPI> api;
};
