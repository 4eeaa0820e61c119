// standin --root DIR [--port N]: serves a folder on 127.0.0.1 until SIGINT or SIGTERM.

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

#include "tools/standin/server.h"
#include "tools/standin/stop_signals.h"

namespace {

constexpr const char* kUsage = "usage: standin --root DIR [--port N]\n";

// Only a complete decimal number from 0 to 65535 is accepted, so "", "80x", "-1" and "70000" are
// all refused; 0 passes and asks for an ephemeral port.
std::optional<std::uint16_t> parsePort(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::optional<standin::Options> parseArguments(int argc, char** argv) {
  standin::Options options;
  // Each argument is read as a flag followed by its value. A flag with no value, an unknown flag
  // or a bad port rejects the whole command line, and a repeated flag keeps its last value.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i + 1 >= argc) {
      return std::nullopt;
    }
    const std::string_view value = argv[++i];
    if (argument == "--root") {
      options.root = std::filesystem::path(value);
    } else if (argument == "--port") {
      const auto port = parsePort(value);
      if (!port) {
        return std::nullopt;
      }
      options.port = *port;
    } else {
      return std::nullopt;
    }
  }
  // --root is required; a port on its own is refused.
  if (!options.root) {
    return std::nullopt;
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parseArguments(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    // Exit status 2 marks a usage error and 1 a failure while serving.
    return 2;
  }

  standin::StopSignals stopSignals;

  try {
    standin::Server server(*options);
    std::cout << "listening 127.0.0.1:" << server.port() << std::endl;
    // The server answers requests on its own threads while this thread waits for a stop signal.
    stopSignals.wait();
    server.stop();
  } catch (const std::exception& error) {
    std::cerr << "standin: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
