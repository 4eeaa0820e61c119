#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What a headless install reports: what recovery found at start, the outcome, the
// parts installed and the time each stage took.
struct InstallSummary {
  struct PackageFile {
    std::string name;
    std::int64_t catalogSize = 0;
  };
  std::vector<std::string> installedAtStart;
  std::string interruptedCity;
  std::string interruptedStep;
  std::string city;
  // "complete", "up to date", "installed with a missing part", "failed".
  std::string outcome;
  long code = 0;
  bool resumed = false;
  std::string resumedFrom;
  std::size_t spots = 0;
  std::size_t imagesPresent = 0;
  std::size_t imagesExpected = 0;
  std::size_t imagesFailed = 0;
  std::string mapCode;
  std::string mapVersion;
  std::vector<PackageFile> mapFiles;
  std::int64_t installedMapSize = -1;
  std::size_t htmlPages = 0;
  double totalSeconds = 0;
  // Seconds from each step's start to the next step's.
  std::vector<std::pair<std::string, double>> stageSeconds;
  std::vector<std::string> firstSpotTitles;

  void print(std::ostream& out) const;
  // Only what recovery found at start.
  void printRecovery(std::ostream& out) const;
  bool writeJson(const std::filesystem::path& file) const;

 private:
  void printRun(std::ostream& out) const;
};
