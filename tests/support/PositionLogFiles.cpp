/*
 * Reads back the engine's two kinds of position log for tests. readTextLog checks each line
 * against a whole-line pattern before scanning its six numbers, so one malformed line refuses the
 * whole file. readGpxLog loads the document with TinyXML, keeps each waypoint's coordinates and
 * texts, and counts the points of every track segment in document order. Both leave their output
 * untouched when the file cannot be opened.
 */
#include "tests/support/PositionLogFiles.h"

#include <tinyxml.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <utility>

namespace position_log_files {

namespace {

// All text inside the element, across the CDATA sections a "]]>" is split into.
std::string textOf(const TiXmlElement* element) {
  std::string text;
  // A null element, as FirstChildElement gives for a missing child, reads as empty text.
  if (element == nullptr) {
    return text;
  }
  for (const TiXmlNode* child = element->FirstChild(); child != nullptr;
       child = child->NextSibling()) {
    // Only text children are joined, so child elements inside the element add nothing.
    if (child->ToText() != nullptr) {
      text += child->Value();
    }
  }
  return text;
}

}  // namespace

bool readTextLog(const std::string& path, std::vector<TextLine>& lines) {
  // The pattern demands exactly six decimals on the first five numbers and a non-empty trailing
  // field; sscanf then reads only the numbers, so the trailing text is checked but not kept.
  static const std::regex kWholeLine(
      R"(-?\d+\.\d{6} -?\d+\.\d{6}, -?\d+\.\d{6}, -?\d+\.\d{6}, -?\d+\.\d{6}, -?\d+, .+)");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  // Cleared only once the file is open; on a bad line, the lines read before it stay in the
  // vector.
  lines.clear();
  for (std::string text; std::getline(in, text);) {
    TextLine line;
    if (!std::regex_match(text, kWholeLine) ||
        std::sscanf(text.c_str(), "%lf %lf, %lf, %lf, %lf, %lld", &line.latitude, &line.longitude,
                    &line.course, &line.speed, &line.accuracy, &line.time) != 6) {
      return false;
    }
    lines.push_back(line);
  }
  return true;
}

bool readGpxLog(const std::string& path, GpxLog& log) {
  TiXmlDocument document;
  if (!document.LoadFile(path.c_str())) {
    return false;
  }
  const TiXmlElement* gpx = document.FirstChildElement("gpx");
  if (gpx == nullptr) {
    return false;
  }
  // Reset only once a gpx root is found, so a file without one leaves the caller's log as it was.
  log = GpxLog();
  for (const TiXmlElement* waypoint = gpx->FirstChildElement("wpt"); waypoint != nullptr;
       waypoint = waypoint->NextSiblingElement("wpt")) {
    GpxWaypoint read{0.0, 0.0, textOf(waypoint->FirstChildElement("name")),
                     textOf(waypoint->FirstChildElement("desc")),
                     textOf(waypoint->FirstChildElement("type"))};
    // A missing or non-numeric attribute leaves the coordinate at 0.0.
    waypoint->QueryDoubleAttribute("lat", &read.latitude);
    waypoint->QueryDoubleAttribute("lon", &read.longitude);
    log.waypoints.push_back(std::move(read));
  }
  for (const TiXmlElement* track = gpx->FirstChildElement("trk"); track != nullptr;
       track = track->NextSiblingElement("trk")) {
    for (const TiXmlElement* segment = track->FirstChildElement("trkseg"); segment != nullptr;
         segment = segment->NextSiblingElement("trkseg")) {
      // Counted per trkseg, so two segments of three points give sizes {3, 3}, not one of six; the
      // points' values are not read.
      std::size_t points = 0;
      for (const TiXmlElement* point = segment->FirstChildElement("trkpt"); point != nullptr;
           point = point->NextSiblingElement("trkpt")) {
        ++points;
      }
      log.segmentSizes.push_back(points);
    }
  }
  return true;
}

}  // namespace position_log_files
