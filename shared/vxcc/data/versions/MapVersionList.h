#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line of the map-version list the map data service publishes.
struct MapVersionRecord {
  uint32_t version = 0;
  // The lowest engine build that may use this version.
  uint32_t minimumRevision = 0;
  std::string baseURL;
  std::string routerServiceName;
  std::string routerVersion;
  std::string nameBrowserServiceName;
  std::string nameBrowserVersion;
  std::string trafficService;
  std::string incidentsServer;
};

// The build number that versions' minimumRevision is compared with.
uint32_t getEngineBuildNumber();

// Reads the nine white-space separated fields of one line ("%u %u %s ..."); missing
// fields stay empty or 0, and a field that is not a number ends the line there.
// Refuses (false) a blank line, a line over 1,023 characters, and a line with a token
// over its limit: 255 characters for the three addresses, 31 for the other texts.
bool parseMapVersionLine(std::string_view line, MapVersionRecord& record);

// The records of every usable line (one with a version), newest version first.
std::vector<MapVersionRecord> parseMapVersionList(std::string_view text);

// Reads a list file; false, leaving `records` alone, when the file is missing, larger
// than the list limit, or holds no usable line.
bool readMapVersionListFile(const std::string& path, std::vector<MapVersionRecord>& records);
