#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>

#include "platform/http/HttpRequest.h"
#include "platform/runloop/MainLoop.h"

namespace platform::testing {

// Binds the test's thread as the main thread and gives each test a fresh folder.
class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::bindToCurrentThread();
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("ypk-http-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(folder_);
  }

  void TearDown() override {
    // Deliveries still queued from this test must not reach the next one.
    MainLoop::runFor(std::chrono::milliseconds(0));
    std::filesystem::remove_all(folder_);
  }

  // Pumps the main loop until done() holds; generous, as sanitizer builds are slow.
  static bool pumpUntil(const std::function<bool()>& done) {
    return MainLoop::runUntil(done, std::chrono::seconds(20));
  }

  static void pumpFor(std::chrono::milliseconds duration) { MainLoop::runFor(duration); }

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// Bytes that differ from position to position, so a lost or moved byte shows.
inline std::string patternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
  }
  return bytes;
}

// A request of `method` to `url`, with the default time-out unless given.
inline HttpRequest request(std::string url, std::string method = "GET", std::string body = {},
                           std::chrono::milliseconds timeout = kDefaultHttpTimeout) {
  HttpRequest made;
  made.method = std::move(method);
  made.url = std::move(url);
  made.body = std::move(body);
  made.timeout = timeout;
  return made;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::string contents;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      contents.append(buffer, read);
    }
    std::fclose(file);
  }
  return contents;
}

}  // namespace platform::testing
