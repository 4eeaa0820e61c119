// The floating-car-data module's trip and sample rows: their API lines and their answers
// with and without a collector.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/fcd/VXFcd.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// The messages of the log's lines, each after its line's last tab.
std::vector<std::string> messages(const std::string& log) {
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    found.push_back(line.substr(line.rfind('\t') + 1));
  }
  return found;
}

TEST(FcdRowsTest, WithoutACollectorRowsLogAndAnswerZeroThenOneOnceItExists) {
  ScratchFolder logs;
  EngineLog& log = EngineLog::instance();
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
  ASSERT_TRUE(log.setLogFolder(logs.path(), 0));

  const VxFcd::Location location;
  const VxFcd::BarometerData barometer;
  std::string tripId = "untouched";
  VXFcd_StartTrip(1, 3, &tripId);
  VXFcd_StartTrip(4, -1, nullptr);
  EXPECT_EQ(tripId, "untouched");
  EXPECT_EQ(VXFcd_StopTrip(), 0);
  EXPECT_EQ(VXFcd_AddPosition(&location), 0);
  EXPECT_EQ(VXFcd_AddBarometerData(&barometer), 0);
  EXPECT_EQ(messages(readWholeFile(logs / "VX_API.appLog")),
            (std::vector<std::string>{"VXFcd_StartTrip 1", "VXFcd_StartTrip 4", "VXFcd_StopTrip",
                                      "VXFcd_AddPosition", "VXFcd_AddBarometerData"}));

  VXFcd_SetParameters(VXFcdInitParams());
  EXPECT_EQ(VXFcd_StopTrip(), 1);
  EXPECT_EQ(VXFcd_AddPosition(&location), 1);
  EXPECT_EQ(VXFcd_AddBarometerData(&barometer), 1);
  VXFcd_Finalize();
  EXPECT_EQ(VXFcd_AddPosition(&location), 1) << "a stopped collector still takes the call";
  VXFcd_Destroy();
  EXPECT_EQ(VXFcd_StopTrip(), 0);
  EXPECT_EQ(VXFcd_AddPosition(&location), 0);
  EXPECT_EQ(VXFcd_AddBarometerData(&barometer), 0);
}

}  // namespace
