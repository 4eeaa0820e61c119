#include "shared/vxcc/positioning/records/GPXLogger.h"

#include <unistd.h>

#include <ctime>
#include <utility>

namespace {

// The closing "</gpx>\n" an append cuts off before it adds to a file.
constexpr long kClosingTagLength = 7;

// Local calendar time with a "Z" although it is not UTC: the reader reads it back as
// local time.
std::string gpxTimeText(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[48] = "";
  if (localtime_r(&time, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &local);
  }
  return text;
}

// A text inside one CDATA section; a "]]>" in it would end the section early and
// leave the file unreadable, so it is split across two sections.
std::string cdata(const std::string& text) {
  std::string out = "<![CDATA[";
  std::size_t start = 0;
  for (std::size_t found = text.find("]]>"); found != std::string::npos;
       found = text.find("]]>", start)) {
    out.append(text, start, found + 2 - start);
    out += "]]><![CDATA[";
    start = found + 2;
  }
  out.append(text, start, std::string::npos);
  out += "]]>";
  return out;
}

}  // namespace

GPXLogger::GPXLogger(std::string path, int32_t mode) : BaseLogger(std::move(path), mode) {}

GPXLogger::~GPXLogger() {
  close();
}

bool GPXLogger::addWaypoint(const VXLogWaypoint& waypoint) {
  waypoints.push_back(waypoint);
  if (waypoints.back().time == 0) {
    waypoints.back().time = static_cast<int32_t>(std::time(nullptr));
  }
  return true;
}

bool GPXLogger::writePosition(const GpsPosition& position) {
  if (segments.empty()) {
    segments.emplace_back();
  }
  segments.back().push_back(position);
  return true;
}

void GPXLogger::newSegment() {
  if (!segments.empty() && !segments.back().empty()) {
    segments.emplace_back();
  }
}

bool GPXLogger::open() {
  close();
  return BaseLogger::open();
}

bool GPXLogger::close() {
  if (file() != nullptr && (mode() == Write || mode() == Append) &&
      (!waypoints.empty() || !segments.empty())) {
    writeBuffer();
  }
  return BaseLogger::close();
}

bool GPXLogger::readPosition(GpsPosition&) {
  return false;
}

void GPXLogger::writeBuffer() {
  FILE* out = file();
  if (mode() == Write) {
    fputs("<?xml version=\"1.0\" standalone=\"yes\"?>\n", out);
    fputs("<gpx version=\"1.0\">\n", out);
  } else {
    fseek(out, 0, SEEK_END);
    const long size = ftell(out);
    // A file too short to hold the closing tag is added to as it stands.
    if (size >= kClosingTagLength) {
      fflush(out);
      if (ftruncate(fileno(out), size - kClosingTagLength) == 0) {
        fseek(out, 0, SEEK_END);
      }
    }
  }
  for (const VXLogWaypoint& waypoint : waypoints) {
    fprintf(out, "<wpt lat=\"%f\" lon=\"%f\">\n", waypoint.latitude, waypoint.longitude);
    fprintf(out, " <ele>%f</ele>\n", waypoint.altitude);
    fprintf(out, " <time>%s</time>\n", gpxTimeText(waypoint.time).c_str());
    fprintf(out, " <name>%s</name>\n", cdata(waypoint.name).c_str());
    fprintf(out, " <desc>%s</desc>\n", cdata(waypoint.description).c_str());
    fputs(" <type><![CDATA[POI]]></type>\n", out);
    fputs("</wpt>\n", out);
  }
  waypoints.clear();
  bool trackOpen = false;
  for (const std::vector<GpsPosition>& segment : segments) {
    if (segment.empty()) {
      continue;
    }
    if (!trackOpen) {
      fputs("<trk>\n", out);
      trackOpen = true;
    }
    fputs("<trkseg>\n", out);
    for (const GpsPosition& position : segment) {
      fprintf(out, "<trkpt lat=\"%f\" lon=\"%f\">\n", position.latitude, position.longitude);
      fprintf(out, "<time>%s</time>\n", gpxTimeText(position.time / 1000000).c_str());
      fputs("</trkpt>\n", out);
    }
    fputs("</trkseg>\n", out);
  }
  if (trackOpen) {
    fputs("</trk>\n", out);
  }
  segments.clear();
  fputs("</gpx>\n", out);
}
