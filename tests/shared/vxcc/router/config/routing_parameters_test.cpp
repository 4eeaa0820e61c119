/*
 * Tests CRoutingParameters, which reads one parameter file line by line into speed factors, class
 * factors, barriers, slope factors and named keys, and answers a RouteStatus. A read that meets a
 * bad line stops there, keeps what came before and marks the instance invalid, so later reads
 * answer eINVALID_PARAMS. A missing file leaves the instance able to read again. The last test
 * maps each route mode to its parameter file name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/vxcc/router/config/CRoutingParameters.h"
#include "shared/vxcc/router/config/ParameterFileName.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// Type 7 with speeds 10, 20 and 30; most reads here include it because a file without any speed
// line fails the read.
const std::string kSpeedLine = "H:cycleway\t7\t10\t20\t30\n";

class RoutingParametersTest : public ::testing::Test {
 protected:
  // Reads a parameter file of the given text into `parameters`.
  RouteStatus read(const std::string& text) {
    writeWholeFile(scratch / "params.txt", text);
    // A fresh instance for each read, so nothing set by an earlier read carries over.
    parameters = CRoutingParameters(scratch.path(), "params.txt");
    return parameters.read();
  }
  // Slope factors are stored from step -kSlopeStepRange at index 0 upwards, so step 0 sits at
  // index kSlopeStepRange.
  float slopeFactor(int step) const { return parameters.slopeFactors[step + kSlopeStepRange]; }

  ScratchFolder scratch;
  CRoutingParameters parameters{"", ""};
};

TEST_F(RoutingParametersTest, DefaultsBeforeAnyRead) {
  const CRoutingParameters defaults("folder", "name.txt");
  EXPECT_EQ(defaults.path, "folder/name.txt");
  EXPECT_TRUE(defaults.valid);
  EXPECT_FALSE(defaults.fileRead);
  EXPECT_EQ(defaults.slopeAccounting, kSlopePercentage);
  EXPECT_FLOAT_EQ(defaults.avoidFerriesPenaltyFactor, 10.0f);
  EXPECT_FLOAT_EQ(defaults.bicycleScalingSpeed, 20.0f);
  EXPECT_FLOAT_EQ(defaults.bicycleDelayPerStep, 0.0f);
  for (const float factor : defaults.slopeFactors) {
    EXPECT_FLOAT_EQ(factor, 1.0f);
  }
}

TEST_F(RoutingParametersTest, SpeedsTurnIntoFactorsOfTheScalingSpeed) {
  ASSERT_EQ(read(kSpeedLine + "H:closed\t8\t0\t0\t0\n"), eSUCCESS);
  // With the default scaling speed 20, the first two speeds become 20 / 10 = 2 and 20 / 20 = 1,
  // while the third, 30, is kept as written.
  EXPECT_EQ(parameters.speeds.at(7), (std::array<float, 3>{2.0f, 1.0f, 30.0f}));
  EXPECT_EQ(parameters.speeds.at(8), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  // The scaling speed of the file counts, wherever its line stands.
  ASSERT_EQ(read(kSpeedLine + "kBICYCLE_SCALING_SPEED\t40\n"), eSUCCESS);
  // With scaling speed 40, read after the type line, the factors become 40 / 10 = 4 and 40 / 20 =
  // 2, and the third stays 30.
  EXPECT_EQ(parameters.speeds.at(7), (std::array<float, 3>{4.0f, 2.0f, 30.0f}));
}

TEST_F(RoutingParametersTest, ClassesKeysAndBarriers) {
  // Also shows what a read passes over without failing: a CRLF line end, an unknown key, lines
  // starting with / or #, and a value of 400 nines.
  ASSERT_EQ(read(kSpeedLine +
                 "F:4,gravel,1.5\n"
                 "W:0,narrow,2\r\n"
                 "L:2,lit,0.5\n"
                 "B:3,stile,walk,5.9,2\n"
                 "B:11,other,carry,60,120\n"
                 "kAvoidFerriesPenaltyFactor\t4\n"
                 "kImposeTheUseOfSlopeRouting\t1\n"
                 "kBicycleQuietMajorRoad_factor\n"
                 "kNoSuchKey\t7\n"
                 "kBicycleQuietPath_factor\t" +
                 std::string(400, '9') +
                 "\n"
                 "/ a slash line\n"
                 "# other lines\n"),
            eSUCCESS);
  EXPECT_FLOAT_EQ(parameters.surfaceFactors[4], 1.5f);
  EXPECT_FLOAT_EQ(parameters.widthFactors[0], 2.0f);
  EXPECT_FLOAT_EQ(parameters.lFactors[2], 0.5f);
  // The 5.9 seconds are kept as 5.
  EXPECT_EQ(parameters.barriers[3].mode, kBarrierWalk);
  EXPECT_EQ(parameters.barriers[3].seconds, 5);
  EXPECT_EQ(parameters.barriers[3].avoidedSeconds, 2);
  // 11 is the highest barrier id accepted here; 12 fails in the bad-lines test.
  EXPECT_EQ(parameters.barriers[11].mode, kBarrierCarry);
  // Barrier 0, given by no line, keeps 0 seconds.
  EXPECT_EQ(parameters.barriers[0].seconds, 0);
  EXPECT_FLOAT_EQ(parameters.avoidFerriesPenaltyFactor, 4.0f);
  EXPECT_TRUE(parameters.imposeTheUseOfSlopeRouting);
  // A key without a value sets 0.
  EXPECT_FLOAT_EQ(parameters.bicycleQuietMajorRoadFactor, 0.0f);
  // A value past the float range leaves the key as it was.
  EXPECT_FLOAT_EQ(parameters.bicycleQuietPathFactor, 1.0f);
}

TEST_F(RoutingParametersTest, SlopeAccountings) {
  // Under percentage, step 5 gets 1 + 12 / 100 = 1.12 and steps without a line come out 1.01. The
  // lines for steps 16 and -16 change none of steps -15 to 15.
  ASSERT_EQ(read(kSpeedLine + "SA:percentage\nS:5,12\nS:16,50\nS:-16,50\n"), eSUCCESS);
  EXPECT_FLOAT_EQ(slopeFactor(5), 1.12f);
  for (const int step : {-15, -1, 0, 4, 6, 15}) {
    EXPECT_FLOAT_EQ(slopeFactor(step), 1.01f) << step;
  }
  // The energy numbers fit 1 + value / smallest positive value, with each step lacking a line
  // counted as 1: step 3 gives 1 + 8 / 1 = 9 and every other step gives 1 + 1 / 1 = 2.
  ASSERT_EQ(read(kSpeedLine + "SA:energy\r\nS:3,8\n"), eSUCCESS);
  EXPECT_FLOAT_EQ(slopeFactor(3), 9.0f);
  EXPECT_FLOAT_EQ(slopeFactor(-15), 2.0f);
  EXPECT_FLOAT_EQ(slopeFactor(15), 2.0f);
  // Here the smallest positive value is 0.5: step -15 gives 1 + 0 / 0.5 = 1, step -14 gives 1 +
  // 0.5 / 0.5 = 2 and step 0 gives 1 + 2 / 0.5 = 5.
  ASSERT_EQ(read(kSpeedLine + "SA:cost-per-unit\nS:-15,0\nS:-14,0.5\nS:0,2\n"), eSUCCESS);
  EXPECT_FLOAT_EQ(slopeFactor(-15), 1.0f);
  EXPECT_FLOAT_EQ(slopeFactor(-14), 2.0f);
  EXPECT_FLOAT_EQ(slopeFactor(0), 5.0f);
  // A raw factor is taken as written, 1.5 here, and unset steps stay 1; the next read shows a raw
  // factor of 0.5 failing.
  ASSERT_EQ(read(kSpeedLine + "SA:raw-factor\nS:-15,1.5\n"), eSUCCESS);
  EXPECT_FLOAT_EQ(slopeFactor(-15), 1.5f);
  EXPECT_FLOAT_EQ(slopeFactor(0), 1.0f);
  EXPECT_EQ(read(kSpeedLine + "SA:raw-factor\nS:2,0.5\n"), eINCONSISTENT_SLOPES_CONFIGFILE);
  // Every value 0: no smallest positive value, every factor 1.
  std::string zeros = kSpeedLine + "SA:energy\n";
  for (int step = -kSlopeStepRange; step <= kSlopeStepRange; ++step) {
    zeros += "S:" + std::to_string(step) + ",0\n";
  }
  ASSERT_EQ(read(zeros), eSUCCESS);
  EXPECT_FLOAT_EQ(slopeFactor(7), 1.0f);
}

TEST_F(RoutingParametersTest, BadLinesFailWithTheirStatus) {
  struct Case {
    std::string line;
    RouteStatus status;
  };
  // Ranges read off these cases and the earlier tests: barrier ids 3 and 11 pass while 0, 12, -1
  // and 2147483648 fail; surface index 4 passes and 5 fails; width index 0 passes and 4 fails.
  const std::vector<Case> cases{
      {"B:12,gate,ride,1,1", eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE},
      {"B:0,gate,ride,1,1", eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE},
      {"B:-1,gate,ride,1,1", eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE},
      {"B:2147483648,gate,ride,1,1", eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE},
      {"B:3,gate,fly,1,1", eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE},
      {"B:3,gate,walk,1", eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE},
      {"B:3,gate,walk,-1,1", eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE},
      {"B:3,gate,walk,1,nan", eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE},
      {"B:3,gate,walk,1,1e10", eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE},
      {"Barrier", eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE},
      {"F:5,mud,1", eINCONSISTENT_ROAD_SURFACE_CONFIGFILE},
      {"F:1,mud", eINCONSISTENT_ROAD_SURFACE_CONFIGFILE},
      {"F:1,mud,-2", eINCONSISTENT_ROAD_SURFACE_CONFIGFILE},
      {"F:1,mud,inf", eINCONSISTENT_ROAD_SURFACE_CONFIGFILE},
      {"W:4,wide,1", eINCONSISTENT_ROAD_WIDTH_CONFIGFILE},
      {"W:1,wide,1e40", eINCONSISTENT_ROAD_WIDTH_CONFIGFILE},
      {"L:-1,x,1", eINCONSISTENT_ROUTE_PARAMETER},
      {"L:1,,1", eINCONSISTENT_ROUTE_PARAMETER},
      {"H:x\t1\t10\t10", eFAILED_READING_ROUTING_PROFILES},
      {"H:x\t1\t10\t-10\t10", eFAILED_READING_ROUTING_PROFILES},
      {"H:x\t1\t10\tnan\t10", eFAILED_READING_ROUTING_PROFILES},
      {"H:x\t4294967296\t10\t10\t10", eFAILED_READING_ROUTING_PROFILES},
      {"SA:", eINCONSISTENT_SLOPES_CONFIGFILE},
      {"SA:uphill", eINCONSISTENT_SLOPES_CONFIGFILE},
      {"S:3,-1", eINCONSISTENT_SLOPES_CONFIGFILE},
      {"S:3", eINCONSISTENT_SLOPES_CONFIGFILE},
      {"S:3,nan", eINCONSISTENT_SLOPES_CONFIGFILE},
      {"S:99999999999,1", eINCONSISTENT_SLOPES_CONFIGFILE},
  };
  for (const Case& c : cases) {
    // The bad line follows a good surface line and the speed line, so the status is the bad line's
    // own and not that of a file without speeds. A second surface line after it shows where
    // reading stopped.
    EXPECT_EQ(read("F:0,asphalt,3\n" + kSpeedLine + c.line + "\nF:2,late,4\n"), c.status) << c.line;
    EXPECT_FALSE(parameters.valid) << c.line;
    // What came before the bad line stays; nothing after it is read.
    EXPECT_FLOAT_EQ(parameters.surfaceFactors[0], 3.0f) << c.line;
    EXPECT_FLOAT_EQ(parameters.surfaceFactors[2], 1.0f) << c.line;
    // The file is read once: a failed instance answers 10 from then on.
    EXPECT_EQ(parameters.read(), eINVALID_PARAMS) << c.line;
  }
}

TEST_F(RoutingParametersTest, FilesWithoutSpeedsOrBeyondTheCapFail) {
  // A file of keys alone, an empty file and a few raw bytes all lack a speed line.
  EXPECT_EQ(read("kAvoidFerriesPenaltyFactor\t4\n"), eFAILED_READING_ROUTING_PROFILES);
  EXPECT_EQ(read(""), eFAILED_READING_ROUTING_PROFILES);
  EXPECT_EQ(read(std::string("\0\x01\xff\n", 4)), eFAILED_READING_ROUTING_PROFILES);
  // 4 << 20 is 4194304 spaces after a good speed line, which puts the file over the size cap. In
  // the next case, 1e30 / 1e-30 = 1e60 lies past the largest float, about 3.4e38.
  EXPECT_EQ(read(kSpeedLine + std::string(4 << 20, ' ')), eFAILED_READING_ROUTING_PROFILES);
  // A bicycle scaling speed that turns a speed factor past the float range.
  EXPECT_EQ(read("H:x\t1\t1e-30\t1\t1\nkBICYCLE_SCALING_SPEED\t1e30\n"),
            eFAILED_READING_ROUTING_PROFILES);
}

TEST_F(RoutingParametersTest, MissingFileIsLookedForAgain) {
  // A missing file answers eRESOURCE_FILE_MISSING but, unlike a bad line, leaves valid true and
  // fileRead false, so the same instance looks for the file again once it is written.
  CRoutingParameters late(scratch.path(), "late.txt");
  EXPECT_EQ(late.read(), eRESOURCE_FILE_MISSING);
  EXPECT_TRUE(late.valid);
  EXPECT_FALSE(late.fileRead);
  writeWholeFile(scratch / "late.txt", kSpeedLine);
  EXPECT_EQ(late.read(), eSUCCESS);
  EXPECT_EQ(late.read(), eSUCCESS);
}

TEST(ParameterFileNameTest, OneFilePerRouteMode) {
  const std::vector<std::pair<int32_t, const char*>> names{
      {0, "tsCarParamsShort.txt"},       {1, "tsCarParamsFast.txt"},
      {2, "tsCarParamsEfficient.txt"},   {3, "tsPedestrianParams.txt"},
      {4, "tsBicycleParamsFast.txt"},    {5, "tsBicycleParamsShort.txt"},
      {6, "tsBicycleParamsQuiet.txt"},   {7, "tsBicycleParamsFast45.txt"},
      {8, "tsBicycleParamsShort45.txt"}, {9, "tsBicycleParamsQuiet45.txt"},
      {10, "tsBicycleParamsEco.txt"},    {11, "tsBicycleParamsEco45.txt"},
  };
  std::string name;
  for (const auto& [mode, expected] : names) {
    EXPECT_EQ(getParameterFileName(mode, name), eSUCCESS);
    EXPECT_EQ(name, expected);
  }
  // name still holds the last valid file name here, so the expectation below shows that a rejected
  // mode also empties it.
  for (const int32_t mode : {-1, 12, INT32_MIN}) {
    EXPECT_EQ(getParameterFileName(mode, name), eINVALID_ROUTE_MODE);
    EXPECT_EQ(name, "");
  }
}

}  // namespace
