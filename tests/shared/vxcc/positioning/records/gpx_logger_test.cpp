/*
 * Tests the GPX logger, which keeps written positions and waypoints in memory. It writes the whole
 * document only when the log closes, reopens or is destroyed. Positions go into track segments
 * that newSegment splits, and waypoints come before the track. Append mode adds a new track to an
 * existing file under the one gpx element. Each test reads the file back and counts tags.
 */
#include "shared/vxcc/positioning/records/GPXLogger.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search restarts one character after each hit, so overlapping matches are counted too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

GpsPosition fixAt(double latitude, int64_t seconds) {
  // Seconds are turned into the microseconds the position keeps; longitude, course, speed and
  // accuracy are fixed values.
  return GpsPosition(latitude, 7.42, 90.0, 10.0, 5.0, seconds * 1000000);
}

TEST(GPXLoggerTest, NothingLoggedLeavesAnEmptyFile) {
  ScratchFolder scratch;
  const std::string path = scratch / "empty.gpx";
  {
    GPXLogger logger(path, BaseLogger::Write);
    ASSERT_TRUE(logger.open());
    // A new segment with no position in it writes nothing, not even the XML header.
    logger.newSegment();
  }
  EXPECT_EQ(readWholeFile(path), "");
}

TEST(GPXLoggerTest, PausesSplitTheTrackIntoSegments) {
  ScratchFolder scratch;
  const std::string path = scratch / "trip.gpx";
  GPXLogger logger(path, BaseLogger::Write);
  ASSERT_TRUE(logger.open());
  EXPECT_TRUE(logger.writePosition(fixAt(43.5, 1433161800)));
  EXPECT_TRUE(logger.writePosition(fixAt(43.6, 1433161801)));
  // Resuming twice without a position in between opens one segment only.
  logger.newSegment();
  logger.newSegment();
  EXPECT_TRUE(logger.writePosition(fixAt(43.7, 1433161802)));
  // Nothing reaches the file before the log closes.
  EXPECT_EQ(readWholeFile(path), "");
  EXPECT_TRUE(logger.close());
  // A second close answers false because the log is already closed.
  EXPECT_FALSE(logger.close());

  const std::string text = readWholeFile(path);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" standalone=\"yes\"?>\n<gpx version=\"1.0\">\n<trk>\n"
                       "<trkseg>\n<trkpt lat=\"43.500000\" lon=\"7.420000\">\n<time>",
                       0),
            0u)
      << text;
  EXPECT_EQ(countOf(text, "<trk>"), 1u);
  // There are two segments: the first holds the fixes at 43.5 and 43.6, and the second holds the
  // fix at 43.7 that follows the doubled newSegment.
  EXPECT_EQ(countOf(text, "<trkseg>"), 2u);
  EXPECT_EQ(countOf(text, "<trkpt "), 3u);
  // Track points are written with no <ele> element.
  EXPECT_EQ(countOf(text, "<ele>"), 0u);
  EXPECT_NE(text.find("</trkpt>\n</trkseg>\n<trkseg>\n<trkpt lat=\"43.700000\""),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("</trkseg>\n</trk>\n</gpx>\n"));
  EXPECT_TRUE(std::regex_search(text, std::regex("<time>2015-0[56]-[0-9]{2}T[0-9:]{8}Z</time>")));
}

TEST(GPXLoggerTest, WaypointsComeFirstWithTheirTimeAndKind) {
  ScratchFolder scratch;
  const std::string path = scratch / "places.gpx";
  const std::time_t before = std::time(nullptr);
  {
    GPXLogger logger(path, BaseLogger::Write);
    ASSERT_TRUE(logger.open());
    logger.writePosition(fixAt(43.5, 1433161800));
    VXLogWaypoint place;
    place.latitude = 43.73;
    place.longitude = 7.42;
    place.altitude = 12.5;
    place.name = "Casino";
    // A section end inside the text must not end the text's section.
    place.description = "odd ]]> text";
    EXPECT_TRUE(logger.addWaypoint(place));
    ASSERT_EQ(logger.waypoints.size(), 1u);
    // The waypoint gets a time no earlier than just before it was added.
    EXPECT_GE(logger.waypoints[0].time, before);
  }
  const std::string text = readWholeFile(path);
  EXPECT_NE(text.find("<gpx version=\"1.0\">\n<wpt lat=\"43.730000\" lon=\"7.420000\">\n"
                      " <ele>12.500000</ele>\n <time>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" <name><![CDATA[Casino]]></name>\n"), std::string::npos);
  // The ]]> in the text is split over two CDATA sections: the first ends after ]] and the second
  // starts with >, so the section ends in the document stay its own.
  EXPECT_NE(text.find(" <desc><![CDATA[odd ]]]]><![CDATA[> text]]></desc>\n"), std::string::npos);
  // The waypoint's kind is written as POI, and the track comes after the last waypoint.
  EXPECT_NE(text.find(" <type><![CDATA[POI]]></type>\n</wpt>\n<trk>\n"), std::string::npos);
}

TEST(GPXLoggerTest, AppendReplacesTheClosingTag) {
  ScratchFolder scratch;
  const std::string path = scratch / "more.gpx";
  {
    GPXLogger first(path, BaseLogger::Write);
    ASSERT_TRUE(first.open());
    first.writePosition(fixAt(43.5, 1433161800));
  }
  {
    // Append reopens the file the first logger wrote and replaces its closing gpx tag, so the
    // second track lands inside the same root.
    GPXLogger more(path, BaseLogger::Append);
    ASSERT_TRUE(more.open());
    more.writePosition(fixAt(43.6, 1433161900));
  }
  const std::string text = readWholeFile(path);
  EXPECT_EQ(countOf(text, "<gpx "), 1u);
  EXPECT_EQ(countOf(text, "</gpx>"), 1u);
  EXPECT_EQ(countOf(text, "<trk>"), 2u);
  EXPECT_TRUE(text.ends_with("</trk>\n</gpx>\n"));
}

TEST(GPXLoggerTest, ReopeningWritesOutWhatWasBuffered) {
  ScratchFolder scratch;
  const std::string path = scratch / "again.gpx";
  GPXLogger logger(path, BaseLogger::Write);
  ASSERT_TRUE(logger.open());
  logger.writePosition(fixAt(43.5, 1433161800));
  // Opening a log that is already open writes out the buffered segment and leaves none buffered.
  ASSERT_TRUE(logger.open());
  EXPECT_TRUE(logger.segments.empty());
  EXPECT_TRUE(logger.close());

  GPXLogger unopened(scratch / "missing/never.gpx", BaseLogger::Write);
  EXPECT_FALSE(unopened.open());
  // With no file, positions are still accepted, but close reports the failure.
  EXPECT_TRUE(unopened.writePosition(fixAt(1.0, 1)));
  EXPECT_FALSE(unopened.close());
}

}  // namespace
