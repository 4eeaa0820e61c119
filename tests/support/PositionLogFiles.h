#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What a position log written by the engine holds, read back the way a host would.
namespace position_log_files {

// One line of a text position log.
struct TextLine {
  double latitude = 0.0;
  double longitude = 0.0;
  double course = 0.0;
  double speed = 0.0;
  double accuracy = 0.0;
  long long time = 0;
};

// Every line of the text log at the path; false when a line is not a whole
// "%f %f, %f, %f, %f, %lld, %s" line.
bool readTextLog(const std::string& path, std::vector<TextLine>& lines);

struct GpxWaypoint {
  double latitude = 0.0;
  double longitude = 0.0;
  std::string name;
  std::string description;
  std::string type;
};

// A GPX log as TinyXML parses it: the point count of each track segment and the waypoints.
struct GpxLog {
  std::vector<std::size_t> segmentSizes;
  std::vector<GpxWaypoint> waypoints;
};

// False when TinyXML cannot parse the file.
bool readGpxLog(const std::string& path, GpxLog& log);

}  // namespace position_log_files
