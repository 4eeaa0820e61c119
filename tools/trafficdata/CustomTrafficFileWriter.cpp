/*
 * Renders flows and incidents as the text of a custom traffic file. There is one line per flow,
 * then for each incident a line of its fields followed by one line per segment.
 */
#include "tools/trafficdata/CustomTrafficFileWriter.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "shared/vxcc/traffic/TrafficClass.h"

std::string writeCustomTrafficFile(const std::vector<CustomFlowLine>& flows,
                                   const std::vector<Incident>& incidents) {
  std::ostringstream out;
  // The classic locale keeps '.' as the decimal point and leaves numbers ungrouped, whatever the
  // process locale is.
  out.imbue(std::locale::classic());
  for (const CustomFlowLine& flow : flows) {
    out << "Tile " << flow.tileId << " segment " << flow.segmentIndex << " dir "
        << flow.direction << " closed " << flow.bucket << " speed " << flow.speed
        << " splitpoints 0\n";
  }
  out << std::fixed;
  for (const Incident& incident : incidents) {
    // Precision sticks to the stream, so each incident sets 6 for the coordinates and then 2 for
    // the delays: a delay of 3.456 prints as 3.46. noOfSegs equals the number of t/s/d lines that
    // follow.
    out << "inc. id: " << incident.id << " gpsPos: " << std::setprecision(6)
        << incident.longitude << ' ' << incident.latitude << " roadName: " << incident.roadName
        << " description: " << incident.description
        << " type: " << trafficClassIndex(incident.type) << " closed: " << (incident.closed ? 1 : 0)
        << " severity: " << incident.severity << " delayMins: " << std::setprecision(2)
        << incident.delayMins << " delayKms: " << incident.delayKms
        << " noOfSegs: " << incident.segments.size() << '\n';
    for (const TrafficSegmentRecord& segment : incident.segments) {
      // The cast makes a byte-sized direction print as a number rather than a character.
      out << "t " << segment.tileId << " s " << segment.segmentIndex << " d "
          << static_cast<int>(segment.direction) << '\n';
    }
  }
  return out.str();
}
