/*
 * Describes each route status by one table row that gives its printable name, the status reported
 * at the interface and its result class. Rows run in enum order from eUNDEFINED_STATUS, so a
 * status is found by subtracting that first value. The static_assert keeps the table length equal
 * to the enum's span. Numbers outside that span give "VOODOO" for the name and -1 for both codes.
 */
#include "shared/vxcc/router/vocabulary/RouteStatus.h"

#include <iterator>

namespace {

// A result class of -1 marks statuses without one, such as in-progress and identical-route ones;
// resultClassToApiCode sends those to 690.
struct StatusRow {
  const char* name;
  int32_t interfaceStatus;
  int32_t resultClass;
};

// One row per status from eUNDEFINED_STATUS on.
constexpr StatusRow kStatuses[] = {
    {"eUNDEFINED_STATUS", -1, -1},
    {"eSUCCESS", 0, 0},
    {"eINVALID_ROUTE_MODE", 11, 9},
    {"eSOURCE_AND_DESTINATION_ARE_THE_SAME", 1, 2},
    {"eINVALID_SOURCE", 2, 3},
    {"eNO_SUITABLE_ROADS_NEAR_SOURCE", 2, 3},
    {"eSOURCE_ISLAND_WITH_NO_SUITABLE_ROADS", 2, 3},
    {"eINVALID_WAY_POINT", 3, 6},
    {"eINVALID_DESTINATION", 4, 7},
    {"eCOMPUTATION_CANCELED", 10, 9},
    {"eCOMPUTATION_ERROR", 11, 9},
    {"eINVALID_PARAMS", 11, 9},
    {"eTILE_NOT_AVAILABLE", 11, 9},
    {"eNO_SEGMENTS_IN_TILE", 11, 9},
    {"eNOT_ENOUGH_MEMORY", 12, 9},
    {"eNO_OSM_TYPES", 6, 9},
    {"eTILE_VERSION_MISMATCH", 11, 9},
    {"eROUTE_CAN_NOT_BE_CALCULATED", 13, 9},
    {"eSMALL_DESTINATION_ISLAND", 4, 7},
    {"eSMALL_SOURCE_ISLAND", 2, 3},
    {"eDESYNCHRONIZED_MAPS", 11, 9},
    {"eRESOURCE_FILE_MISSING", 6, 9},
    {"eSUCCESS_ON_INTERMEDIATE_TILE", 0, 0},
    {"eSUCCESS_ON_FIRST_TILE", 0, 0},
    {"eSUCCESS_ON_LAST_TILE", 0, 0},
    {"eSUCCESS_ON_THE_ONLY_TILE", 0, 0},
    {"eFINAL_SUCCESS", 0, 0},
    {"eFINAL_FAIL", 11, 9},
    {"eFAILED_READING_ROUTING_PROFILES", 6, 9},
    {"eINCONSISTENT_ROUTE_PROFILES", 7, 9},
    {"eNO_ROUTE_PROFILE", 6, 9},
    {"eCOUNTRY_PROFILE_DEFINED_MULTIPLE_TIMES", 8, 9},
    {"eINVALID_COUNTRY_CODE", 9, 9},
    {"eIN_PROGRESS", 17, -1},
    {"eIDENTICAL_WITH_REFERENCE", 18, -1},
    {"eTOO_SIMILAR_ALTERNATIVE", 18, -1},
    {"eNO_TILE_IN_THE_WORLD", 14, 9},
    {"eNO_ATTRIBUTES_IN_THE_MAP", 14, 9},
    {"eAPP_IS_OFFLINE", 15, 9},
    {"eINTERNET_IS_TURNED_OFF", 16, 9},
    {"eTOO_NEAR_UTURN", 11, 9},
    {"eMISSING_ELEVATION_METAFILE", 14, 9},
    {"eMISSING_ELEVATION_TILE", 24, 9},
    {"eMISSING_BIKE_BARRIERS_CONFIGFILE", 25, 9},
    {"eINCONSISTENT_BIKE_BARRIERS_CONFIGFILE", 26, 9},
    {"eMISSING_SLOPES_CONFIGFILE", 27, 9},
    {"eINCONSISTENT_SLOPES_CONFIGFILE", 28, 9},
    {"eMISSING_ROAD_SURFACE_CONFIGFILE", 29, 9},
    {"eINCONSISTENT_ROAD_SURFACE_CONFIGFILE", 30, 9},
    {"eMISSING_ROAD_WIDTH_CONFIGFILE", 31, 9},
    {"eINCONSISTENT_ROAD_WIDTH_CONFIGFILE", 32, 9},
    {"eNO_BICYCLE_ATTRIBUTES_IN_THE_MAP", 14, 9},
    {"eINCONSISTENT_ROUTE_PARAMETER", 33, 9},
    {"eINCOMPATIBLE_SERVER_MAPS", 34, 9},
    {"eUNSUPPORTED_MAP_FORMAT", 11, 9},
};
// Adding or removing a status without a matching row stops compilation here, but a row placed in
// the wrong position still compiles and shifts every later lookup.
static_assert(std::size(kStatuses) == eUNSUPPORTED_MAP_FORMAT - eUNDEFINED_STATUS + 1);

// The row of a status, or none for a number that names no status.
const StatusRow* statusRow(int32_t status) {
  // 64-bit arithmetic keeps the subtraction from overflowing at extreme int32 values; the status
  // one past eUNDEFINED_STATUS reads row 1, eSUCCESS.
  const int64_t at = static_cast<int64_t>(status) - eUNDEFINED_STATUS;
  return at >= 0 && at < static_cast<int64_t>(std::size(kStatuses)) ? &kStatuses[at] : nullptr;
}

}  // namespace

const char* getRouteStatusName(int32_t status) {
  const StatusRow* row = statusRow(status);
  return row != nullptr ? row->name : "VOODOO";
}

int32_t routeStatusToInterfaceStatus(int32_t status) {
  const StatusRow* row = statusRow(status);
  return row != nullptr ? row->interfaceStatus : -1;
}

// Several statuses share a class: the source failures all give class 3, which resultClassToApiCode
// turns into api code 681.
int32_t routeStatusToResultClass(int32_t status) {
  const StatusRow* row = statusRow(status);
  return row != nullptr ? row->resultClass : -1;
}
