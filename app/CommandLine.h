#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// What the user asked the executable to do.
struct CommandLine {
  enum class Action {
    Usage,    // no arguments: print how to use the program
    Demo,     // --demo --out DIR
    Invalid,  // anything else; `problem` says what
  };

  Action action = Action::Usage;
  std::filesystem::path outputFolder;
  // --map-host HOST:PORT: the map kit's map data and package host; accepted beside
  // every command.
  std::string mapHost;
  std::string problem;
};

CommandLine parseCommandLine(int argc, const char* const argv[]);

std::string_view usageText();
