/*
 * Tests the readers that every request dialect is built on: query splitting, the service kind
 * named in a path, profile names, and value readers for coordinates, flags and numbers. It also
 * covers via-point collection and the general keys for locale, format and debug. Each reader is
 * given text or a RequestParameters table and must return the listed code. On a fault, the output
 * variable must keep the sentinel it had before the call.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/router/server/RequestApiCode.h"
#include "shared/vxcc/router/server/RequestGeneralParameters.h"
#include "shared/vxcc/router/server/RequestKind.h"
#include "shared/vxcc/router/server/RequestQuery.h"
#include "shared/vxcc/router/server/RequestValueReaders.h"
#include "shared/vxcc/router/server/RequestViaPoints.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"
#include "shared/vxcc/router/server/RouteProfileNames.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

// An arbitrary code passed to the coordinate readers. They return it unchanged when a value is
// well formed but outside the world.
constexpr int32_t kRangeCode = 777;

// The query is split at &, and each pair at its first =. Percent escapes and + are decoded, a key
// without = gets an empty value, a repeated key keeps its last value, and a trailing & is ignored.
// A broken escape or a control character stops reading with kApiCodeInvalidValue. The faulty pair
// keeps what was decoded before the fault, as b=x%zz leaves b = "x".
TEST(RequestQueryTest, DecodesPairsAndKeepsWhatWasReadBeforeAFault) {
  const struct {
    const char* query;
    int32_t code;
    RequestParameters expected;
  } cases[] = {
      {"", kApiCodeSuccess, {}},
      {"a=1&b=x%2Fy+z", kApiCodeSuccess, {{"a", "1"}, {"b", "x/y z"}}},
      {"a&b=2", kApiCodeSuccess, {{"a", ""}, {"b", "2"}}},
      {"a=1&a=2", kApiCodeSuccess, {{"a", "2"}}},
      {"k%3d=v=w&", kApiCodeSuccess, {{"k=", "v=w"}}},
      {"x=%c3%A9", kApiCodeSuccess, {{"x", "\xc3\xa9"}}},
      {"a=%4", kApiCodeInvalidValue, {{"a", ""}}},
      {"a=1&b=x%zz&c=3", kApiCodeInvalidValue, {{"a", "1"}, {"b", "x"}}},
      {"a=1&b=x%", kApiCodeInvalidValue, {{"a", "1"}, {"b", "x"}}},
      {"a=1&k\ney=2", kApiCodeInvalidValue, {{"a", "1"}, {"k", ""}}},
      {"a=line\tb", kApiCodeInvalidValue, {{"a", "line"}}},
  };
  for (const auto& c : cases) {
    // The table starts with a stale entry, so each case also shows that parsing clears it first.
    RequestParameters parameters{{"stale", "value"}};
    EXPECT_EQ(parseRequestQuery(c.query, parameters), c.code) << c.query;
    EXPECT_EQ(parameters, c.expected) << c.query;
  }
}

// The kind comes from the first service in the list that the path contains, not from its position
// in the path. /echo/json/calcroute is therefore a route. Matching is case sensitive, so drivehull
// is unknown.
TEST(RequestKindTest, TakesTheFirstServiceOfTheListFoundInThePath) {
  const struct {
    const char* path;
    int32_t kind;
  } cases[] = {
      {"/calcroute/json/1.0/en/", RequestKind::kRoute},
      {"/echo/json/calcroute", RequestKind::kRoute},
      {"tor/x/echo/json/", RequestKind::kEcho},
      {"mapPoint", RequestKind::kMapPoint},
      {"/osmPlus/", RequestKind::kOsmPlus},
      {"/DriveHull/json/1.0/", RequestKind::kDriveHull},
      {"/drivehull/json/", RequestKind::kUnknown},
      {"", RequestKind::kUnknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(requestKindOfPath(c.path), c.kind) << c.path;
  }
}

// Several names may share one number. The number gives back the first name, and a name must match
// exactly to give its number.
TEST(RouteProfileNamesTest, NamesTheFirstRowOfANumberAndMatchesNamesExactly) {
  const struct {
    int32_t number;
    const char* name;
  } byNumber[] = {{-1, "profileCode"}, {1, "carFastest"},    {2, "carFastestOsmPlus"},
                  {4, "bicycleFast"},  {7, "bicycleFast45"}, {11, "bicycleEco45"}};
  for (const auto& c : byNumber) {
    std::string name;
    EXPECT_TRUE(profileNameOfNumber(c.number, name)) << c.number;
    EXPECT_EQ(name, c.name);
  }
  std::string untouched = "kept";
  // A number with no name returns false and leaves the output string as it was.
  EXPECT_FALSE(profileNameOfNumber(12, untouched));
  EXPECT_EQ(untouched, "kept");

  const struct {
    const char* name;
    int32_t number;
  } byName[] = {{"bicycle", 4}, {"carEfficient", 2}, {"bicycleEco25", 10}, {"pedestrian", 3}};
  for (const auto& c : byName) {
    int32_t number = -5;
    EXPECT_TRUE(profileNumberOfName(c.name, number)) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
  }
  // Names that differ in case or by a trailing space are refused, and the output number keeps -5.
  for (const char* unknown : {"carfastest", "", "bicycle "}) {
    int32_t number = -5;
    EXPECT_FALSE(profileNumberOfName(unknown, number)) << unknown;
    EXPECT_EQ(number, -5);
  }
}

// Text is read as latitude,longitude with nothing before, between or after. Latitudes up to
// ±85.0512287798066 are accepted, and longitudes from -180.0001 to 360.0001. Malformed or
// non-finite text gives kApiCodeInvalidValue, and a value outside these bounds gives the caller's
// code. Both outputs stay 0 on any failure.
TEST(RequestValueReadersTest, ReadsCoordinatesLatitudeFirstWithTheCallersRangeCode) {
  const struct {
    const char* text;
    int32_t code;
    float longitude;
    float latitude;
  } cases[] = {
      {"52.5,13.4", kApiCodeSuccess, 13.4f, 52.5f},
      {"-85.0512287798066,-180.0001", kApiCodeSuccess, -180.0001f, -85.0512287798066f},
      {"85.0512287798066,360.0001", kApiCodeSuccess, 360.0001f, 85.0512287798066f},
      {"52.5,13.4x", kApiCodeInvalidValue, 0, 0},
      {"52.5", kApiCodeInvalidValue, 0, 0},
      {"52.5,", kApiCodeInvalidValue, 0, 0},
      {"52.5,13.4,1", kApiCodeInvalidValue, 0, 0},
      {"nan,13", kApiCodeInvalidValue, 0, 0},
      {"52,inf", kApiCodeInvalidValue, 0, 0},
      {"1e999,13", kApiCodeInvalidValue, 0, 0},
      {"86,13", kRangeCode, 0, 0},
      {"52,-180.01", kRangeCode, 0, 0},
      {"52,360.01", kRangeCode, 0, 0},
  };
  for (const auto& c : cases) {
    float longitude = 0.0f;
    float latitude = 0.0f;
    EXPECT_EQ(readGeoCoordinate(c.text, longitude, latitude, kRangeCode), c.code) << c.text;
    EXPECT_FLOAT_EQ(longitude, c.longitude) << c.text;
    EXPECT_FLOAT_EQ(latitude, c.latitude) << c.text;
  }
}

// Longitudes above 180 are reduced by 360 before the Mercator point is computed: 200 becomes -160
// and 359 becomes -1. 180 and -180 stay as they are.
TEST(RequestValueReadersTest, TakesLongitudesEastOf180IntoTheWorld) {
  const struct {
    float longitude;
    float sameAs;
  } cases[] = {
      {200.0f, -160.0f}, {359.0f, -1.0f}, {180.0f, 180.0f}, {-180.0f, -180.0f}, {7.4f, 7.4f}};
  for (const auto& c : cases) {
    EXPECT_EQ(mercatorOfRequestCoordinate(c.longitude, 43.7f), inputMercatorOf(c.sameAs, 43.7f))
        << c.longitude;
  }
}

// Mercator points are two plain integers from 0 to 33554431. 33554432 and -1 give the caller's
// code, while a value beyond int32, a fraction or a space gives kApiCodeInvalidValue. x and y keep
// -1 on failure.
TEST(RequestValueReadersTest, ReadsMercatorPointsWithinTheWorld) {
  const struct {
    const char* text;
    int32_t code;
    int32_t x;
    int32_t y;
  } cases[] = {
      {"4371231,2923117", kApiCodeSuccess, 4371231, 2923117},
      {"0,33554431", kApiCodeSuccess, 0, 33554431},
      {"33554432,5", kRangeCode, -1, -1},
      {"-1,5", kRangeCode, -1, -1},
      {"5,99999999999", kApiCodeInvalidValue, -1, -1},
      {"5,6 ", kApiCodeInvalidValue, -1, -1},
      {"5.5,6", kApiCodeInvalidValue, -1, -1},
      {"5", kApiCodeInvalidValue, -1, -1},
  };
  for (const auto& c : cases) {
    int32_t x = -1;
    int32_t y = -1;
    EXPECT_EQ(readMercatorCoordinate(c.text, x, y, kRangeCode), c.code) << c.text;
    EXPECT_EQ(x, c.x) << c.text;
    EXPECT_EQ(y, c.y) << c.text;
  }
}

// Only the exact words yes, 1, no and 0 are accepted. present is set whenever the key exists, even
// when its value is refused, and value then keeps true.
TEST(RequestValueReadersTest, ReadsFlagWordsAndKeepsTheValueOnAFault) {
  const struct {
    const char* text;
    int32_t code;
    bool value;
  } cases[] = {{"yes", kApiCodeSuccess, true},      {"1", kApiCodeSuccess, true},
               {"no", kApiCodeSuccess, false},      {"0", kApiCodeSuccess, false},
               {"Yes", kApiCodeInvalidValue, true}, {"true", kApiCodeInvalidValue, true},
               {"", kApiCodeInvalidValue, true}};
  for (const auto& c : cases) {
    bool value = true;
    bool present = false;
    EXPECT_EQ(readYesNo({{"k", c.text}}, "k", value, present), c.code) << c.text;
    EXPECT_TRUE(present);
    EXPECT_EQ(value, c.value) << c.text;
  }
  // An absent key is not a fault: the call succeeds, present becomes false and value is untouched.
  bool value = true;
  bool present = true;
  EXPECT_EQ(readYesNo({{"other", "no"}}, "k", value, present), kApiCodeSuccess);
  EXPECT_FALSE(present);
  EXPECT_TRUE(value);
}

// Each text is read as int32, uint64 and float. A value counts only when it is the whole text,
// with no sign + and no surrounding spaces. Results beyond the type's range and any nan or inf are
// refused. 7 marks an untouched output.
TEST(RequestValueReadersTest, ReadsNumbersOnlyWhenTheyAreTheWholeValue) {
  const struct {
    const char* text;
    int32_t intCode;
    int32_t intValue;
    int32_t uint64Code;
    uint64_t uint64Value;
    int32_t floatCode;
    float floatValue;
  } cases[] = {
      {"90", 600, 90, 600, 90, 600, 90.0f},
      {"-1", 600, -1, 611, 7, 600, -1.0f},
      {"2.5", 611, 7, 611, 7, 600, 2.5f},
      {"2147483648", 611, 7, 600, 2147483648u, 600, 2147483648.0f},
      {"18446744073709551615", 611, 7, 600, 18446744073709551615u, 600, 1.8446744e19f},
      {"18446744073709551616", 611, 7, 611, 7, 600, 1.8446744e19f},
      {"12abc", 611, 7, 611, 7, 611, 7.0f},
      {" 12", 611, 7, 611, 7, 611, 7.0f},
      {"+12", 611, 7, 611, 7, 611, 7.0f},
      {"", 611, 7, 611, 7, 611, 7.0f},
      {"nan", 611, 7, 611, 7, 611, 7.0f},
      {"inf", 611, 7, 611, 7, 611, 7.0f},
      {"1e39", 611, 7, 611, 7, 611, 7.0f},
  };
  for (const auto& c : cases) {
    const RequestParameters parameters{{"k", c.text}};
    bool present = false;
    int32_t intValue = 7;
    EXPECT_EQ(readIntParameter(parameters, "k", intValue, present), c.intCode) << c.text;
    EXPECT_TRUE(present);
    EXPECT_EQ(intValue, c.intValue) << c.text;
    uint64_t uint64Value = 7;
    EXPECT_EQ(readUInt64Parameter(parameters, "k", uint64Value, present), c.uint64Code) << c.text;
    EXPECT_EQ(uint64Value, c.uint64Value) << c.text;
    float floatValue = 7.0f;
    EXPECT_EQ(readFloatParameter(parameters, "k", floatValue, present), c.floatCode) << c.text;
    EXPECT_FLOAT_EQ(floatValue, c.floatValue) << c.text;
  }
  // An empty table reads as absent: success, present false, and the value stays 7.
  bool present = true;
  int32_t intValue = 7;
  EXPECT_EQ(readIntParameter({}, "k", intValue, present), kApiCodeSuccess);
  EXPECT_FALSE(present);
  EXPECT_EQ(intValue, 7);
}

// The parts of a via-point entry that the via tests compare.
struct ViaExpectation {
  int32_t sequence;
  int32_t x;
  int32_t y;
};

// Reduces the input's via points to sequence and Mercator position, in stored order.
std::vector<ViaExpectation> viasOf(const SRouteServerInput& input) {
  std::vector<ViaExpectation> vias;
  for (const ViaPointEntry& entry : input.viaPoints) {
    vias.push_back({entry.sequence, entry.mercatorX, entry.mercatorY});
  }
  return vias;
}

// Needed so whole vectors of expectations can be compared with EXPECT_EQ.
bool operator==(const ViaExpectation& a, const ViaExpectation& b) {
  return a.sequence == b.sequence && a.x == b.x && a.y == b.y;
}

// viaType accepts best, TSP and magnetic, giving 2, 3 and 1, and is 0 when absent. Keys that are
// not v or vM followed by a whole number are ignored. Points are sorted by that number, which may
// be negative. vM0=0,0 does not appear in the result, while the cap test keeps a nonzero vM0 as
// sequence 0. Any malformed or out-of-range point leaves no entries.
TEST(RequestViaPointsTest, ReadsViaTypesAndOrdersPointsByTheirNumber) {
  const struct {
    const char* query;
    int32_t code;
    int32_t viaType;
    std::vector<ViaExpectation> vias;
  } cases[] = {
      {"", 600, 0, {}},
      {"viaType=best", 600, 2, {}},
      {"viaType=TSP", 600, 3, {}},
      {"viaType=Best", 611, -1, {}},
      {"v3x=1&vMa=1,1&v=5&vM=1,1&vM1=10,20&via=2", 600, 0, {{1, 10, 20}}},
      {"v2=0", 611, 0, {}},
      {"viaType=magnetic&vM2=200,201&vM1=100,101&vM3=300,301",
       600,
       1,
       {{1, 100, 101}, {2, 200, 201}, {3, 300, 301}}},
      {"vM12=5,6&vM-3=7,8&vM0=0,0&vM1=9,9", 600, 0, {{-3, 7, 8}, {1, 9, 9}, {12, 5, 6}}},
      {"vM1=10,20&vM1=30,40", 600, 0, {{1, 30, 40}}},
      {"vM1=33554432,20", 681, 0, {}},
      {"vM1=-1,20", 681, 0, {}},
      {"v1=86,13", 681, 0, {}},
      {"vM1=1,2&vM2=1,2x", 611, 0, {}},
  };
  for (const auto& c : cases) {
    RequestParameters parameters;
    ASSERT_EQ(parseRequestQuery(c.query, parameters), kApiCodeSuccess) << c.query;
    SRouteServerInput input;
    // viaType starts at -1, so the table shows it becomes 0 when no viaType key is given. It keeps
    // -1 when the value is refused.
    input.viaType = -1;
    EXPECT_EQ(readViaPoints(parameters, input), c.code) << c.query;
    EXPECT_EQ(input.viaType, c.viaType) << c.query;
    EXPECT_EQ(viasOf(input), c.vias) << c.query;
  }
}

// A geographic via point is wrapped like the route ends: v1=10,200 lies at longitude -160. The
// fields that the query cannot give keep their defaults.
TEST(RequestViaPointsTest, FillsEachEntryAndWrapsEasternLongitudes) {
  RequestParameters parameters;
  // 200 degrees east is 160 degrees west.
  ASSERT_EQ(parseRequestQuery("v2=43.7384,7.4246&v1=10,200", parameters), kApiCodeSuccess);
  SRouteServerInput input;
  ASSERT_EQ(readViaPoints(parameters, input), kApiCodeSuccess);
  ASSERT_EQ(input.viaPoints.size(), 2u);

  const ViaPointEntry& wrapped = input.viaPoints[0];
  const std::array<int32_t, 2> west = inputMercatorOf(-160.0f, 10.0f);
  EXPECT_EQ(wrapped.sequence, 1);
  EXPECT_EQ(wrapped.mercatorX, west[0]);
  EXPECT_EQ(wrapped.mercatorY, west[1]);
  EXPECT_NEAR(wrapped.longitude, -160.0f, 1e-3f);
  EXPECT_NEAR(wrapped.latitude, 10.0f, 1e-3f);
  const ViaPointEntry& monaco = input.viaPoints[1];
  const std::array<int32_t, 2> expected = inputMercatorOf(7.4246f, 43.7384f);
  EXPECT_EQ(monaco.sequence, 2);
  EXPECT_EQ(monaco.mercatorX, expected[0]);
  EXPECT_EQ(monaco.mercatorY, expected[1]);
  EXPECT_NEAR(monaco.longitude, 7.4246f, 1e-4f);
  EXPECT_NEAR(monaco.latitude, 43.7384f, 1e-4f);
  // Identifier, caller position, state, time and distance stay 0, and segDir stays -1.
  EXPECT_EQ(monaco.identifier, 0);
  EXPECT_EQ(monaco.callerLongitude, 0.0f);
  EXPECT_EQ(monaco.callerLatitude, 0.0f);
  EXPECT_EQ(monaco.segDir, -1);
  EXPECT_EQ(monaco.viaState, 0);
  EXPECT_EQ(monaco.timeToVia, 0);
  EXPECT_EQ(monaco.distanceToVia, 0);
}

// When one number has both a v key and a vM key, the vM point is the one kept, whatever the order
// in the query. The v value may even be malformed.
TEST(RequestViaPointsTest, TakesTheMercatorFormOfANumberGivenInBothForms) {
  // Whichever the table meets first, and even when the geographic value is malformed.
  for (const char* query : {"v1=43.7384,7.4246&vM1=4371231,2923117",
                            "vM1=4371231,2923117&v1=43.7384,7.4246", "v1=x&vM1=4371231,2923117"}) {
    RequestParameters parameters;
    ASSERT_EQ(parseRequestQuery(query, parameters), kApiCodeSuccess) << query;
    SRouteServerInput input;
    ASSERT_EQ(readViaPoints(parameters, input), kApiCodeSuccess) << query;
    EXPECT_EQ(viasOf(input), (std::vector<ViaExpectation>{{1, 4371231, 2923117}})) << query;
  }
}

// kMaxRequestViaPoints points, numbered from 0, are all accepted. One more refuses the whole list
// and leaves the input with no via points.
TEST(RequestViaPointsTest, RefusesMoreViaPointsThanARequestMayHold) {
  const auto queryWith = [](int32_t count) {
    std::string query;
    for (int32_t i = 0; i < count; ++i) {
      query += "&vM" + std::to_string(i) + "=" + std::to_string(1000 + i) + ",5";
    }
    return query;
  };
  RequestParameters parameters;
  SRouteServerInput input;
  ASSERT_EQ(parseRequestQuery(queryWith(kMaxRequestViaPoints), parameters), kApiCodeSuccess);
  ASSERT_EQ(readViaPoints(parameters, input), kApiCodeSuccess);
  ASSERT_EQ(input.viaPoints.size(), static_cast<std::size_t>(kMaxRequestViaPoints));
  for (int32_t i = 0; i < kMaxRequestViaPoints; ++i) {
    // Numbering from 0 makes each sequence equal to its index after sorting.
    EXPECT_EQ(input.viaPoints[i].sequence, i);
  }

  // The same parameters object is reused, because parseRequestQuery clears it before refilling it.
  SRouteServerInput tooMany;
  ASSERT_EQ(parseRequestQuery(queryWith(kMaxRequestViaPoints + 1), parameters), kApiCodeSuccess);
  EXPECT_EQ(readViaPoints(parameters, tooMany), kApiCodeInvalidValue);
  EXPECT_TRUE(tooMany.viaPoints.empty());
}

// locale_code and format are stored in lower case, with en and json when absent. debug uses the
// yes/no reader and adds kDebug to the caller's flags. A refused debug value answers 611, with
// language and format still at their defaults.
TEST(RequestGeneralParametersTest, ReadsLocaleFormatAndDebug) {
  const struct {
    const char* query;
    int32_t code;
    const char* language;
    const char* format;
    uint32_t flags;
  } cases[] = {
      {"", 600, "en", "json", 0x1},
      {"locale_code=DE&format=JSON&debug=yes", 600, "de", "json", 0x1 | RouteAnswerFlags::kDebug},
      {"debug=1", 600, "en", "json", 0x1 | RouteAnswerFlags::kDebug},
      {"debug=no&locale_code=fr", 600, "fr", "json", 0x1},
      {"debug=0&format=Xml", 600, "en", "xml", 0x1},
      {"debug=true", 611, "en", "json", 0x1},
  };
  for (const auto& c : cases) {
    RequestParameters parameters;
    ASSERT_EQ(parseRequestQuery(c.query, parameters), kApiCodeSuccess) << c.query;
    SRouteServerInput input;
    // Flags start at 0x1 to show that the reader adds bits and never clears the caller's own.
    uint32_t flags = 0x1;
    EXPECT_EQ(readGeneralParameters(parameters, input, flags), c.code) << c.query;
    EXPECT_EQ(input.language, c.language) << c.query;
    EXPECT_EQ(input.format, c.format) << c.query;
    EXPECT_EQ(flags, c.flags) << c.query;
  }
}

}  // namespace
