/*
 * Tests TrafficManager's text dump in both directions. dumpTraffic writes a header line, an empty
 * line, then the flow, incident and incident routing sections. importTraffic reads such a file
 * back, fills the manager's stores, requests a stop and notifies the display observers. kBody is
 * laid out as the writer writes it, so an import followed by a dump must give it back unchanged.
 * dumpBody strips the header so that only the sections are compared. The last two tests call
 * readTrafficDump directly on in-memory text to check malformed and routing-only input.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/traffic/TrafficDump.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficObserver.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/traffic/TrafficManagerProbe.h"

using namespace std::string_literals;

namespace {

// Imports skip this line and the empty line after it; the dumps written back carry their own
// header, so the tests compare only what follows the empty line.
constexpr const char* kHeader = "Traffic Dump Thu Dec 17 20:11:48 2026\n\n";

// A dump as the writer lays it out, without its header.
constexpr const char* kBody =
    "Flow Tile 5\n"
    "Nr of segs 2\n"
    "3 1 42 2\n"
    "0.250980 2\n"
    "0.749020 -1\n"
    "1\n"
    "4 0 1 0\n"
    "0\n"
    "Incidents Dump\n"
    "Incidents Tile 5 1\n"
    "inc id: 9, 7.500000 43.750000, 4, 1, 3, 10.000000 2.000000\n"
    "Harbour\n"
    "Works on the quay\n"
    "Incidents Routing Dump\n"
    "Incident Routing Tile 5 2\n"
    "3 1 -1.000000 9\n"
    "4 0 0.500000 77\n";

// Keeps each tile list passed to trafficUpdateCore, so a test can count the notifications and
// check their tiles.
class RecordingObserver : public TrafficObserver {
 public:
  void trafficUpdateCore(const std::vector<uint32_t>& tileIds) override {
    calls.push_back(tileIds);
  }
  std::vector<std::vector<uint32_t>> calls;
};

class TrafficDumpTest : public ::testing::Test {
 protected:
  // Writes the text into the scratch folder and returns its path; a failed write fails the test
  // but still returns the path.
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = folder_ / name;
    EXPECT_TRUE(writeFile(path, text.data(), text.size()));
    return path;
  }
  // The dump's text after its header line and the empty line.
  std::string dumpBody() {
    const std::string path = folder_ / "dump.txt";
    manager_.dumpTraffic(path);
    const std::string text = readWholeFile(path);
    const std::size_t body = text.find("\n\n");
    return body == std::string::npos ? text : text.substr(body + 2);
  }

  ScratchFolder folder_;
  TrafficManager manager_;
};

TEST_F(TrafficDumpTest, AnEmptyManagerWritesTheHeaderAndTheSectionLines) {
  const std::string path = folder_ / "empty.txt";
  manager_.dumpTraffic(path);
  const std::string text = readWholeFile(path);
  // The 13 characters of the prefix are followed by 24 that the test skips. After them come the
  // empty line and the two incident section headings with nothing under them; the flow section has
  // no heading when there are no tiles.
  ASSERT_GE(text.size(), 13u + 24u + 2u);
  EXPECT_EQ(text.substr(0, 13), "Traffic Dump ");
  EXPECT_EQ(text.substr(13 + 24), "\n\nIncidents Dump\nIncidents Routing Dump\n");
}

TEST_F(TrafficDumpTest, AnImportedDumpIsWrittenBackAsItWas) {
  RecordingObserver first;
  RecordingObserver second;
  manager_.addDisplayObserver(&first);
  manager_.addDisplayObserver(&second);
  manager_.importTraffic(write("in.txt", std::string(kHeader) + kBody));

  // Split positions 64 and 191 come back as written, not one step lower.
  EXPECT_EQ(dumpBody(), kBody);
  // Importing leaves a stop requested, read through the static stopRequested.
  EXPECT_TRUE(TrafficManager::stopRequested());
  // The final notification reaches every display observer although traffic has stopped.
  for (const RecordingObserver* observer : {&first, &second}) {
    ASSERT_EQ(observer->calls.size(), 1u);
    EXPECT_EQ(observer->calls[0], std::vector<uint32_t>{5});
  }
  // first and second are locals that end with the test body, while manager_ outlives them as a
  // fixture member, so they are forgotten before returning.
  manager_.forgetObserver(&first);
  manager_.forgetObserver(&second);
}

TEST_F(TrafficDumpTest, RoutingEntriesGiveTheImportedIncidentsTheirSegments) {
  TrafficManagerProbe(manager_).enable(false, true);
  manager_.importTraffic(write("in.txt", std::string(kHeader) + kBody));
  const std::shared_ptr<IncidentTable> table = manager_.getIncidentTile(5);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count(9), 1u);
  const Incident& incident = table->at(9);
  EXPECT_TRUE(incident.closed);
  EXPECT_EQ(incident.tileId, 5);
  // Incident 9 takes its segment from the routing line "3 1 -1.000000 9": segment 3, direction 1,
  // in tile 5.
  ASSERT_EQ(incident.segments.size(), 1u);
  EXPECT_EQ(incident.segments[0].tileId, 5);
  EXPECT_EQ(incident.segments[0].segmentIndex, 3);
  EXPECT_EQ(incident.segments[0].direction, 1);
  // Incident 77 is in no imported table: its entry stays for routing and adds nothing.
  EXPECT_EQ(table->size(), 1u);
  std::vector<CustomRoutingItem> items;
  // The key puts tile 5 from bit 13 up and segment 4 above the direction bit: 5 << 13 | 4 << 1 =
  // 40968, with direction 0.
  ASSERT_TRUE(manager_.getIncidentsOnSegment(5 << 13 | 4 << 1, items));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].incidentId, 77);
}

TEST_F(TrafficDumpTest, AnIncidentLineCutBeforeItsClosedNumberIsOpen) {
  // Incident 1 stops after its third field, so the fields it lacks are written back as 0 and
  // 0.000000. Incident 2's CRLF endings are dropped from its line and both text lines.
  manager_.importTraffic(write("in.txt", std::string(kHeader) +
                                             "Incidents Dump\n"
                                             "Incidents Tile 8 2\n"
                                             "inc id: 1, 7.5 43.75, 4\n"
                                             "Road\n"
                                             "Cut\n"
                                             "inc id: 2, 7.5 43.75, 4, 0, 2, 1.5 0.5\r\n"
                                             "Road\r\n"
                                             "Open\r\n"));
  const std::string body = dumpBody();
  EXPECT_NE(body.find("inc id: 1, 7.500000 43.750000, 4, 0, 0, 0.000000 0.000000\nRoad\nCut\n"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("inc id: 2, 7.500000 43.750000, 4, 0, 2, 1.500000 0.500000\nRoad\nOpen\n"),
            std::string::npos)
      << body;
}

TEST_F(TrafficDumpTest, AHeaderOnlyFileEmptiesTheStoresAndStops) {
  manager_.importTraffic(write("full.txt", std::string(kHeader) + kBody));
  RecordingObserver observer;
  manager_.addDisplayObserver(&observer);
  // The observer is added after the first import, so the one call it records comes from the
  // header-only import and lists no tiles.
  manager_.importTraffic(write("header.txt", kHeader));
  EXPECT_EQ(dumpBody(), "Incidents Dump\nIncidents Routing Dump\n");
  ASSERT_EQ(observer.calls.size(), 1u);
  EXPECT_TRUE(observer.calls[0].empty());
  manager_.forgetObserver(&observer);
}

TEST_F(TrafficDumpTest, PathsThatAreNoRegularFileChangeNothing) {
  const std::string fifo = folder_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Each path is missing or no regular file, so importing it leaves no stop requested.
  for (const std::string& path : {folder_ / "missing.txt", folder_.path(), fifo}) {
    manager_.importTraffic(path);
    EXPECT_FALSE(TrafficManager::stopRequested()) << path;
  }
  // Neither waits for a reader nor replaces what is there.
  manager_.dumpTraffic(fifo);
  manager_.dumpTraffic(folder_.path());
  // The FIFO is still no regular file and the folder is still a directory, so neither dump
  // replaced its target.
  EXPECT_FALSE(isRegularFile(fifo));
  EXPECT_TRUE(isDirectory(folder_.path()));
}

// A malformed dump text, with the number of flow tiles and incident tiles that readTrafficDump
// must still return from it.
struct HostileCase {
  std::string name;
  std::string text;
  std::size_t flowTiles;
  std::size_t incidentTiles;
};

TEST(TrafficDumpReader, HostileSectionsEndWithTheFile) {
  const std::string longLine(1 << 20, '7');
  // A count of 2147483648 lies past the int32 range. An unparseable count still lets the next
  // section be read, which gives two tiles. Tile 4294967297 lies past 32 bits and gives none. The
  // s suffix keeps the embedded NULs in the nul-bytes text.
  const std::vector<HostileCase> cases{
      {"huge entry count",
       std::string(kHeader) + "Flow Tile 3\nNr of segs 2147483648\n1 1 40 0\n2\n", 1, 0},
      {"huge split count",
       std::string(kHeader) + "Flow Tile 3\nNr of segs 1\n1 1 40 2147483647\n0.5 1\n", 1, 0},
      {"count that does not parse",
       std::string(kHeader) + "Flow Tile 3\nNr of segs x\nFlow Tile 4\nNr of segs 0\n", 2, 0},
      {"tile past 32 bits", std::string(kHeader) + "Flow Tile 4294967297\nNr of segs 0\n", 0, 0},
      {"huge incident count",
       std::string(kHeader) +
           "Incidents Dump\nIncidents Tile 3 2147483648\ninc id: 1, 1 1, 1, 1, 1, 1 1\n",
       0, 1},
      {"long lines",
       std::string(kHeader) + "Flow Tile 3\nNr of segs 1\n" + longLine + "\n" + longLine + "\n", 1,
       0},
      {"nul bytes", std::string(kHeader) + "Flow Tile 3\0\nNr of segs 1\n1\0 1 4 0\n2\n"s, 1, 0},
      {"segment past the key",
       std::string(kHeader) + "Flow Tile 3\nNr of segs 1\n40000 1 40 0\n2\n", 1, 0},
      {"header line only", "Traffic Dump\n", 0, 0},
  };
  // fmemopen reads each text from memory. It takes a non-const buffer even when opened for
  // reading, hence the const_cast, and the explicit size keeps the NUL bytes in the stream.
  for (const HostileCase& c : cases) {
    std::FILE* file = fmemopen(const_cast<char*>(c.text.data()), c.text.size(), "r");
    ASSERT_NE(file, nullptr) << c.name;
    const TrafficDumpContent content = readTrafficDump(file);
    std::fclose(file);
    EXPECT_EQ(content.flowTiles.size(), c.flowTiles) << c.name;
    EXPECT_EQ(content.incidentTiles.size(), c.incidentTiles) << c.name;
    for (const auto& tile : content.flowTiles) {
      // No text holds more than one entry line for a tile, so a larger entryCount could only come
      // from a declared count.
      EXPECT_LE(tile->entryCount(), 1) << c.name;
    }
  }
}

TEST(TrafficDumpReader, RoutingEntriesOfUnknownIncidentsStayAndSectionsAddUp) {
  const std::string text = std::string(kHeader) +
                           "Incidents Dump\n"
                           "Incidents Routing Dump\n"
                           "Incident Routing Tile 6 1\n"
                           "2 1 -1.0 40\n"
                           "Incident Routing Tile 6 2\n"
                           "5000 1 -1.0 41\n"
                           "3 0 2.5 42\n";
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ASSERT_NE(file, nullptr);
  const TrafficDumpContent content = readTrafficDump(file);
  std::fclose(file);
  ASSERT_EQ(content.routing.count(6), 1u);
  const std::vector<IncidentRoutingEntry>& entries = content.routing.at(6);
  // The segment past the routing key's bits is left out rather than put on another one.
  ASSERT_EQ(entries.size(), 2u);
  // Each key is segment << 1 | direction: 2 << 1 | 1 = 5 and 3 << 1 | 0 = 6. Segment 5000 gives
  // 10000, more than the 13 bits below the tile in the key used with getIncidentsOnSegment.
  EXPECT_EQ(entries[0].key, 5);
  EXPECT_EQ(entries[0].incidentId, 40);
  EXPECT_EQ(entries[1].key, 6);
  EXPECT_EQ(entries[1].delayFactor, 2.5);
}

}  // namespace
