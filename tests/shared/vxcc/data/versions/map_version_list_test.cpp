/*
 * Covers reading the map version list. Each line holds space-separated fields: version, minimum
 * revision, base URL, then up to six names ending with traffic service and incidents server. Lines
 * become records sorted newest first, and trailing fields a line lacks come back empty. Lines are
 * refused when a name exceeds 31 characters, the URL exceeds 255, the line is too long or it is
 * blank. A file that cannot be read, is empty, is binary or is over 10 MiB leaves the caller's
 * list as it was.
 */
#include "shared/vxcc/data/versions/MapVersionList.h"

#include <gtest/gtest.h>

#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

TEST(MapVersionListTest, LinesBecomeRecordsNewestFirst) {
  const auto records = parseMapVersionList(
      "20130515 23000 http://a r1 rv1 n1 nv1 t1 i1\n"
      "20130703 23100 http://b r2 rv2 n2 nv2\n"
      "20121017 1 http://c\n");
  // Input order 20130515, 20130703, 20121017 comes out as 20130703, 20130515, 20121017.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].version, 20130703u);
  EXPECT_EQ(records[0].minimumRevision, 23100u);
  EXPECT_EQ(records[0].nameBrowserVersion, "nv2");
  EXPECT_EQ(records[0].trafficService, "");
  EXPECT_EQ(records[0].incidentsServer, "");
  EXPECT_EQ(records[1].version, 20130515u);
  EXPECT_EQ(records[1].incidentsServer, "i1");
  EXPECT_EQ(records[2].baseURL, "http://c");
  EXPECT_EQ(records[2].routerServiceName, "");
  EXPECT_EQ(getEngineBuildNumber(), 23617u);
}

TEST(MapVersionListTest, MalformedLinesAreRefusedOrCut) {
  const std::string longName(32, 'n');
  const std::string longUrl(256, 'u');
  const std::string longLine = "20130703 1 " + std::string(1100, ' ') + "x";
  const struct {
    std::string line;
    bool accepted;
    uint32_t version;
    const char* baseURL;
  } cases[] = {
      {"20130703 1 http://a " + longName, false, 0, ""},
      {"20130703 1 " + longUrl, false, 0, ""},
      {"20130703 1 http://a r v n v " + std::string(255, 't'), true, 20130703, "http://a"},
      {longLine, false, 0, ""},
      {"   \t\r", false, 0, ""},
      {"abc 23000 http://a", true, 0, ""},
      {"20130703 x http://a", true, 20130703, ""},
      {"20130703", true, 20130703, ""},
  };
  for (const auto& c : cases) {
    MapVersionRecord record;
    // A stale value shows that an accepted parse resets fields the line does not supply.
    record.baseURL = "stale";
    EXPECT_EQ(parseMapVersionLine(c.line, record), c.accepted) << c.line.substr(0, 40);
    if (c.accepted) {
      EXPECT_EQ(record.version, c.version) << c.line.substr(0, 40);
      EXPECT_EQ(record.baseURL, c.baseURL) << c.line.substr(0, 40);
    }
  }
}

TEST(MapVersionListTest, UnusableFilesKeepThePreviousList) {
  ScratchFolder scratch;
  std::vector<MapVersionRecord> records(1);
  records[0].version = 7;
  EXPECT_FALSE(readMapVersionListFile(scratch / "missing.txt", records));
  writeWholeFile(scratch / "empty.txt", "");
  EXPECT_FALSE(readMapVersionListFile(scratch / "empty.txt", records));
  writeWholeFile(scratch / "binary.txt", patternBytes(4096));
  EXPECT_FALSE(readMapVersionListFile(scratch / "binary.txt", records));
  std::string huge;
  // Builds a list of valid lines just over 10 MiB, so only its size can make it fail.
  while (huge.size() < 10u * 1024 * 1024) {
    huge += "20150413 1 http://a r v n v\n";
  }
  writeWholeFile(scratch / "huge.txt", huge);
  EXPECT_FALSE(readMapVersionListFile(scratch / "huge.txt", records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].version, 7u);

  // A readable file replaces the earlier list completely: the record with version 7 is gone.
  writeWholeFile(scratch / "list.txt", "20150413 23000 http://a r v n v\n");
  ASSERT_TRUE(readMapVersionListFile(scratch / "list.txt", records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].version, 20150413u);
}

}  // namespace
