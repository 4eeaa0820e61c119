/*
 * Runs the mapc tool to write a version list from two --entry arguments and checks that the file
 * keeps them in the order given. Reading the file back sorts it newest first. An entry with too
 * few fields makes mapc exit with a nonzero status.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shared/vxcc/data/versions/MapVersionList.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// Output is discarded; the result is the status from std::system, which is 0 when mapc succeeds.
int runMapc(const std::string& arguments) {
  return std::system((std::string(MAPC_PATH) + " " + arguments + " > /dev/null 2>&1").c_str());
}

TEST(MapcVersionListTest, WrittenEntriesReadBackInVersionOrder) {
  ScratchFolder scratch;
  const std::string list = scratch / "v1/version.txt";
  ASSERT_EQ(runMapc("versionlist --output " + list +
                    " --entry '20150413 23000 http://127.0.0.1:1/ router 1.0 names 2.0 t i'"
                    " --entry '20160101 23617 http://127.0.0.1:2/ router 1.1 names 2.1 t i'"),
            0);
  EXPECT_EQ(readWholeFile(list),
            "20150413 23000 http://127.0.0.1:1/ router 1.0 names 2.0 t i\n"
            "20160101 23617 http://127.0.0.1:2/ router 1.1 names 2.1 t i\n");
  std::vector<MapVersionRecord> records;
  ASSERT_TRUE(readMapVersionListFile(list, records));
  ASSERT_EQ(records.size(), 2u);
  // Written oldest first, read back newest first.
  EXPECT_EQ(records[0].version, 20160101u);
  EXPECT_EQ(records[1].baseURL, "http://127.0.0.1:1/");
  EXPECT_NE(runMapc("versionlist --output " + list + " --entry 'too few fields'"), 0);
}

}  // namespace
