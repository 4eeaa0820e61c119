#pragma once

#include <string>

#include "shared/vxcc/router/vocabulary/RouteStatus.h"

// The routing switches a map may set in its configuration file. The routing map reads the
// file when it is created; solvers read the switches during their computations.
struct MapSpecificConfig {
  // A file name longer than this is refused as the target of a "fileName=" line.
  static constexpr std::size_t kMaxRedirectNameBytes = 255;

  // The process-wide record.
  static MapSpecificConfig& instance();

  // Reads folder + "/" + name unless every switch has already been read (0 at once). A
  // "fileName=" line ends the file and is followed once, to a file of the same folder;
  // only a plain file name is followed. 20, the switches kept, when the file is missing
  // or over the size cap.
  RouteStatus read(const std::string& folder, const std::string& name);

  // Folder + "/" + file name and the file name of the last file opened.
  std::string path;
  std::string fileName;
  // The last read followed a "fileName=" line.
  bool redirected = false;
  bool reduceNonFC1ExplorationArea = false;
  bool useCarConfigurationSpeeds = true;
  bool useAnyOSMPlusSpeed = false;
  // All three switches were set by the file read last.
  bool complete = false;

 private:
  // Reads one file; fills the redirect target when a "fileName=" line ended it.
  RouteStatus readFile(const std::string& folder, const std::string& name, std::string& target);
};
