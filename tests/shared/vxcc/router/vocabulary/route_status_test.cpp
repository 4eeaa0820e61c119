/*
 * Tests the tables that turn a route status into its name, an interface status and a server result
 * class, a result class into an API code, and an API code into an HTTP status. Any status without
 * an entry, whether -2, 54 or the int32 extremes, is named "VOODOO" and gets -1 for both interface
 * status and class. That class lands on API code 690.
 */
#include "shared/vxcc/router/vocabulary/RouteStatus.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

TEST(RouteStatusTest, NameInterfaceStatusResultClassAndApiCodeOfEachStatus) {
  const struct {
    int32_t status;
    const char* name;
    int32_t interfaceStatus;
    int32_t resultClass;
    int32_t apiCode;
  } cases[] = {
      {-2, "VOODOO", -1, -1, 690},
      {eUNDEFINED_STATUS, "eUNDEFINED_STATUS", -1, -1, 690},
      {eSUCCESS, "eSUCCESS", 0, 0, 600},
      {eINVALID_ROUTE_MODE, "eINVALID_ROUTE_MODE", 11, 9, 683},
      {eSOURCE_AND_DESTINATION_ARE_THE_SAME, "eSOURCE_AND_DESTINATION_ARE_THE_SAME", 1, 2, 680},
      {eSOURCE_ISLAND_WITH_NO_SUITABLE_ROADS, "eSOURCE_ISLAND_WITH_NO_SUITABLE_ROADS", 2, 3, 681},
      {eINVALID_WAY_POINT, "eINVALID_WAY_POINT", 3, 6, 684},
      {eINVALID_DESTINATION, "eINVALID_DESTINATION", 4, 7, 682},
      {eCOMPUTATION_CANCELED, "eCOMPUTATION_CANCELED", 10, 9, 683},
      {eNOT_ENOUGH_MEMORY, "eNOT_ENOUGH_MEMORY", 12, 9, 683},
      {eSMALL_DESTINATION_ISLAND, "eSMALL_DESTINATION_ISLAND", 4, 7, 682},
      {eSMALL_SOURCE_ISLAND, "eSMALL_SOURCE_ISLAND", 2, 3, 681},
      {eSUCCESS_ON_INTERMEDIATE_TILE, "eSUCCESS_ON_INTERMEDIATE_TILE", 0, 0, 600},
      {eFINAL_SUCCESS, "eFINAL_SUCCESS", 0, 0, 600},
      {eFINAL_FAIL, "eFINAL_FAIL", 11, 9, 683},
      {eINCONSISTENT_ROUTE_PROFILES, "eINCONSISTENT_ROUTE_PROFILES", 7, 9, 683},
      {eINVALID_COUNTRY_CODE, "eINVALID_COUNTRY_CODE", 9, 9, 683},
      // No result yet: the interface has its own numbers, the server no class.
      {eIN_PROGRESS, "eIN_PROGRESS", 17, -1, 690},
      {eIDENTICAL_WITH_REFERENCE, "eIDENTICAL_WITH_REFERENCE", 18, -1, 690},
      {eTOO_SIMILAR_ALTERNATIVE, "eTOO_SIMILAR_ALTERNATIVE", 18, -1, 690},
      {eNO_TILE_IN_THE_WORLD, "eNO_TILE_IN_THE_WORLD", 14, 9, 683},
      {eINTERNET_IS_TURNED_OFF, "eINTERNET_IS_TURNED_OFF", 16, 9, 683},
      {eMISSING_ELEVATION_TILE, "eMISSING_ELEVATION_TILE", 24, 9, 683},
      {eINCONSISTENT_ROAD_WIDTH_CONFIGFILE, "eINCONSISTENT_ROAD_WIDTH_CONFIGFILE", 32, 9, 683},
      {eINCOMPATIBLE_SERVER_MAPS, "eINCOMPATIBLE_SERVER_MAPS", 34, 9, 683},
      {eUNSUPPORTED_MAP_FORMAT, "eUNSUPPORTED_MAP_FORMAT", 11, 9, 683},
      {54, "VOODOO", -1, -1, 690},
      {INT32_MIN, "VOODOO", -1, -1, 690},
      {INT32_MAX, "VOODOO", -1, -1, 690},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(getRouteStatusName(c.status), c.name) << c.status;
    EXPECT_EQ(routeStatusToInterfaceStatus(c.status), c.interfaceStatus) << c.status;
    EXPECT_EQ(routeStatusToResultClass(c.status), c.resultClass) << c.status;
    // The API code is reached through the result class, so every status sharing a class shares its
    // code; for example, class 9 always gives 683.
    EXPECT_EQ(resultClassToApiCode(routeStatusToResultClass(c.status)), c.apiCode) << c.status;
  }
}

TEST(RouteStatusTest, EveryStatusHasItsOwnName) {
  std::set<std::string> names;
  // The loop assumes the statuses from eUNDEFINED_STATUS to eUNSUPPORTED_MAP_FORMAT are
  // consecutive. A gap would be named "VOODOO", which passes the 'e' check only once and then
  // fails as a repeated name.
  for (int32_t status = eUNDEFINED_STATUS; status <= eUNSUPPORTED_MAP_FORMAT; ++status) {
    const std::string name = getRouteStatusName(status);
    EXPECT_EQ(name[0], 'e') << status;
    // insert returns false in .second for a name already seen, so two statuses sharing a name
    // fail.
    EXPECT_TRUE(names.insert(name).second) << name;
  }
}

TEST(RouteApiCodeTest, ApiCodeOfEachResultClass) {
  const struct {
    int32_t resultClass;
    int32_t apiCode;
  } cases[] = {
      {-1, 690}, {0, 600}, {1, 690}, {2, 680}, {3, 681},  {4, 690},         {5, 690},
      {6, 684},  {7, 682}, {8, 690}, {9, 683}, {10, 690}, {INT32_MIN, 690}, {INT32_MAX, 690},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resultClassToApiCode(c.resultClass), c.apiCode) << c.resultClass;
  }
}

// 600, 601, 680, 684 and 690 answer 200, while neighbours such as 602, 685 and 691 answer 500, as
// do 0, -1 and 901. 610 and 611 give 400, 621 gives 404 and 631 gives 405.
TEST(RouteApiCodeTest, HttpStatusOfEachApiCode) {
  const struct {
    int32_t apiCode;
    int32_t httpCode;
  } cases[] = {
      {600, 200}, {601, 200}, {602, 500}, {610, 400}, {611, 400}, {612, 500},
      {621, 404}, {631, 405}, {680, 200}, {684, 200}, {685, 500}, {689, 500},
      {690, 200}, {691, 500}, {901, 500}, {0, 500},   {-1, 500},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(apiCodeToHttpCode(c.apiCode), c.httpCode) << c.apiCode;
  }
}

}  // namespace
