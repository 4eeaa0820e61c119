#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// What the user asked the executable to do.
struct CommandLine {
  enum class Action {
    Usage,    // no arguments: print how to use the program
    Demo,     // --demo --out DIR
    HeadlessInstall,  // --headless install <city key>
    HeadlessStatus,   // --headless status
    Invalid,  // anything else; `problem` says what
  };

  Action action = Action::Usage;
  std::filesystem::path outputFolder;
  // --map-host HOST:PORT: the map kit's map data and package host; accepted beside
  // every command.
  std::string mapHost;
  // --guide, --upload, --media URL: the guide service root, the upload and the media
  // service bases; accepted beside every command.
  std::string guideRoot;
  std::string uploadBase;
  std::string mediaBase;
  // --summary FILE: where a headless install writes its summary as JSON.
  std::filesystem::path summaryFile;
  // The city key of a headless install.
  std::string cityKey;
  std::string problem;
};

CommandLine parseCommandLine(int argc, const char* const argv[]);

std::string_view usageText();
