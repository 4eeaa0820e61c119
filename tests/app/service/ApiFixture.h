#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/DataManager.h"
#include "app/service/ApplicationSettings.h"
#include "app/service/YPKAPI.h"
#include "platform/http/HttpClient.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/AlertPresenter.h"
#include "tests/platform/files/ScratchFolder.h"

// The client's API over a store in a fresh container, its settings pointing at the services
// a test serves. The test's thread is the main thread.
class ApiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::MainLoop::bindToCurrentThread();
    platform::AlertPresenter::shared().dismissAll();
  }

  // The store reads its catalog from `bundle`; `settings` become the process's.
  void startApi(const std::filesystem::path& bundle, const ApplicationSettings& settings) {
    defaults = std::make_unique<platform::UserDefaults>(scratch / "defaults.plist");
    store = std::make_unique<DataManager>(platform::AppFolders(scratch / "container"),
                                          platform::Bundle(bundle), *defaults);
    ApplicationSettings::install(settings);
    api = std::make_unique<YPKAPI>(*store, client);
  }

  void TearDown() override {
    if (store != nullptr) {
      store->downloadStop();
    }
    api.reset();
    platform::MainLoop::runFor(std::chrono::milliseconds(0));
    ApplicationSettings::install({});
  }

  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Pumps the main loop until done() holds or `patience` passed; generous, as sanitizer
  // builds are slow.
  bool pumpUntil(const std::function<bool()>& done) const {
    return platform::MainLoop::runUntil(done, patience);
  }

  // Checks the user's e-mail and password; the error, or none for a valid login.
  std::optional<YPKError> login(const std::string& email, const std::string& password) {
    std::optional<YPKError> error;
    bool done = false;
    api->validateUserEmail(email, password, [&](const std::optional<YPKError>& answer) {
      error = answer;
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    return error;
  }

  std::chrono::seconds patience{20};
  ScratchFolder scratch;
  std::unique_ptr<platform::UserDefaults> defaults;
  std::unique_ptr<DataManager> store;
  platform::HttpClient client;
  std::unique_ptr<YPKAPI> api;
};
