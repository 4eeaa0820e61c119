/*
 * Tests the packet that carries one chunk of a trip. It builds the upload address, the trip
 * description and the sample lines from collected data. It writes a packet to a cache file of
 * tagged parts and reads that file back, and it merges packets while keeping them under the file
 * bound. The helpers give fixed parameters, a trip and fixes, so each expected text can be written
 * out in full.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/fcd/FcdPacket.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// Fixed parameters. The app version and OS version contain spaces, so the address test shows which
// query values get percent-encoded and which do not. Orientation 1 appears as "PORTRAIT" in the
// trip description.
VXFcdInitParams knownParameters() {
  VXFcdInitParams parameters;
  parameters.serverUrl = "http://fcd.example/tor";
  parameters.language = "en";
  parameters.app = {"install-1", "City Guide", "2.1 beta"};
  parameters.device.osName = "iOS";
  parameters.device.osVersion = "17 2";
  parameters.device.maker = "Maker";
  parameters.device.model = "Model 7";
  parameters.device.orientation = 1;
  return parameters;
}

// A trip without a route in navigation mode 2, which the description renders as mode "freebike"
// with profile "bike". The trip id holds ':', '+' and '#', so its encoding in the query can be
// seen.
FcdTrip bikeTrip() {
  FcdTrip trip;
  trip.tripId = "2026-12-17T23:50:00+0100#0123abcd";
  trip.navigationMode = 2;
  return trip;
}

// Every field except place and time is fixed. This is why each expected position line ends in
// "271|…|5|12.50|3|13.25": the course 271.9 prints as the integer 271.
VxFcd::Location location(float latitude, float longitude, float time) {
  VxFcd::Location fix;
  fix.latitude = latitude;
  fix.longitude = longitude;
  fix.horizontalAccuracy = 5;
  fix.verticalAccuracy = 3;
  fix.altitude = 12.5f;
  fix.course = 271.9f;
  fix.speed = 13.25f;
  fix.time = time;
  return fix;
}

// Writes the content in binary mode with truncation, so embedded NUL bytes and exact lengths reach
// the file. The temporary stream is closed at the end of its statement, before the path is
// returned.
std::string writtenFile(const ScratchFolder& folder, const std::string& name,
                        const std::string& content) {
  const std::string path = folder / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  return path;
}

}  // namespace

// ---- Texts: the address, the trip description and the sample lines.

TEST(FcdPacketTexts, TheUriKeepsTheQueryOrderAndEncodesOnlyNamesAndTheTripId) {
  // Only appName and tripId are encoded here: "City Guide" becomes "City%20Guide", while "2.1
  // beta" and "17 2" keep their spaces. The trip id's ':', '+' and '#' become %3A, %2B and %23.
  EXPECT_EQ(FcdPacket::uriFor(knownParameters(), bikeTrip().tripId, 3),
            "http://fcd.example/tor/fcdCollector/collect/json/1.0/en/?appName=City%20Guide"
            "&appVer=2.1 beta&osName=iOS&osVer=17 2&tripId=2026-12-17T23%3A50%3A00%2B0100%23"
            "0123abcd&chunkId=3&protocolVersion=5.0");
  // The path is built from the parameters as they stand; the query values are encoded.
  VXFcdInitParams odd = knownParameters();
  odd.language = "e/n";
  odd.pathSuffix = "a?b#c d";
  odd.app.name = "a&b=c/~";
  // Language and path suffix go into the path unencoded, even with '/', '?' and '#'. In the app
  // name, '&' and '=' are encoded but '/' and '~' are not. An empty trip id gives "tripId=", and
  // chunk -1 is printed as it is.
  EXPECT_EQ(FcdPacket::uriFor(odd, "", -1),
            "http://fcd.example/tor/fcdCollector/collect/json/1.0/e/n/a?b#c d?appName=a%26b%3Dc/~"
            "&appVer=2.1 beta&osName=iOS&osVer=17 2&tripId=&chunkId=-1&protocolVersion=5.0");
}

TEST(FcdPacketTexts, TheTripDescriptionIsTheStyledWriterText) {
  // Keys come in alphabetical order with a three-space indent. The second argument, false, appears
  // as "roadSignActive" : false.
  EXPECT_EQ(FcdPacket::initTripJson(bikeTrip(), false, knownParameters()),
            "{\n"
            "   \"app\" : {\n"
            "      \"id\" : \"install-1\",\n"
            "      \"name\" : \"City Guide\",\n"
            "      \"version\" : \"2.1 beta\"\n"
            "   },\n"
            "   \"device\" : {\n"
            "      \"maker\" : \"Maker\",\n"
            "      \"model\" : \"Model 7\",\n"
            "      \"orientation\" : \"PORTRAIT\",\n"
            "      \"osName\" : \"iOS\",\n"
            "      \"osVersion\" : \"17 2\"\n"
            "   },\n"
            "   \"mode\" : \"freebike\",\n"
            "   \"protocolVersion\" : \"5.0\",\n"
            "   \"roadSignActive\" : false,\n"
            "   \"routingProfile\" : \"bike\"\n"
            "}\n");
  // Setting the second argument to true changes that flag to true; only its substring is checked.
  const std::string withSigns = FcdPacket::initTripJson(bikeTrip(), true, knownParameters());
  EXPECT_NE(withSigns.find("\"roadSignActive\" : true,\n"), std::string::npos);
}

TEST(FcdPacketTexts, ModeAndRoutingProfileFollowTheRouteOrTheNavigationMode) {
  struct Case {
    bool hasRoute;
    int32_t navigationMode;
    int32_t routeMode;
    const char* mode;
    const char* profile;
  };
  // Without a route, navigation mode decides: 1 gives freedrive/car, 2 gives freebike/bike, 4
  // gives freewalk/pedestrian, and 0 or 3 give undefined. Route mode is ignored, so {4, 1} is
  // still pedestrian. With a route, mode is always "navigation" and route mode 0 to 6 picks the
  // profile; 9 and -1 give undefined, whatever the navigation mode.
  const Case cases[] = {
      {false, 2, -1, "freebike", "bike"},         {false, 3, -1, "undefined", "undefined"},
      {false, 4, 1, "freewalk", "pedestrian"},    {false, 1, 3, "freedrive", "car"},
      {false, 0, 0, "undefined", "undefined"},    {true, 1, 9, "navigation", "undefined"},
      {true, 2, 0, "navigation", "carShortest"},  {true, 0, 1, "navigation", "carFastest"},
      {true, 0, 2, "navigation", "carFastestOsmPlus"}, {true, 0, 3, "navigation", "pedestrian"},
      {true, 0, 4, "navigation", "bikeFast"},     {true, 0, 5, "navigation", "bikeShort"},
      {true, 0, 6, "navigation", "bikeQuiet"},    {true, 0, -1, "navigation", "undefined"},
  };
  for (const Case& c : cases) {
    FcdTrip trip;
    trip.hasRoute = c.hasRoute;
    trip.navigationMode = c.navigationMode;
    trip.routeMode = c.routeMode;
    const std::string json = FcdPacket::initTripJson(trip, false, knownParameters());
    // A substring search, so the other keys are not checked. A failure prints the three inputs and
    // the whole description.
    EXPECT_NE(json.find(std::string("\"mode\" : \"") + c.mode + "\""), std::string::npos)
        << c.hasRoute << " " << c.navigationMode << " " << c.routeMode << "\n" << json;
    EXPECT_NE(json.find(std::string("\"routingProfile\" : \"") + c.profile + "\""),
              std::string::npos)
        << c.hasRoute << " " << c.navigationMode << " " << c.routeMode << "\n" << json;
  }
}

TEST(FcdPacketTexts, OrientationNamesCoverFiveValuesAndNothingElse) {
  // Only 0 to 4 have names. 5, 7, -1 and INT_MIN all give the empty string.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "UNKNOWN"},    {1, "PORTRAIT"},       {2, "LANDSCAPE_RIGHT"}, {3, "UPSIDEDOWN"},
      {4, "LANDSCAPE_LEFT"}, {5, ""}, {7, ""}, {-1, ""}, {INT_MIN, ""}};
  for (const auto& [orientation, name] : cases) {
    EXPECT_EQ(FcdPacket::orientationName(orientation), name) << orientation;
  }
}

TEST(FcdPacketTexts, AChunkBecomesLinesWithTheBarometerBlockAfterTheAccelerations) {
  // The second latitude, 43.7390f, prints as 43.738998 because the value is held as a float.
  const std::vector<VxFcd::Location> positions = {location(43.7384f, 7.4246f, 1.5f),
                                                  location(43.7390f, 7.4250f, 2.25f)};
  std::vector<VxFcd::Acceleration> accelerations(1);
  accelerations[0] = {0.5f, -1.25f, 9.75f, 3.9f, -2.9f, 7.0f, 1.75f};
  const std::vector<VxFcd::BarometerData> barometer = {{1.5f, 1.0f}, {-0.25f, 2.125f}};
  // Holds pointers to the three vectors, which must outlive the build calls below.
  const FcdCollectedData data{&positions, &accelerations, &barometer};

  // Chunk 0 is the one that carries the trip description.
  const auto first = FcdPacket::build(bikeTrip(), 0, false, knownParameters(), data);
  EXPECT_EQ(first->uri, FcdPacket::uriFor(knownParameters(), bikeTrip().tripId, 0));
  EXPECT_EQ(first->initTrip, FcdPacket::initTripJson(bikeTrip(), false, knownParameters()));
  // Column order is latitude and longitude with six decimals, course as an integer, time with
  // three decimals, horizontal accuracy, altitude with two decimals, vertical accuracy, and speed
  // with two decimals.
  EXPECT_EQ(first->positions,
            "43.738400|7.424600|271|1.500|5|12.50|3|13.25\n"
            "43.738998|7.425000|271|2.250|5|12.50|3|13.25\n");
  // In an acceleration line, the fourth, fifth and sixth values print as integers cut toward zero:
  // 3.9 gives 3 and -2.9 gives -2. The others keep six decimals. The "Barometer data" header
  // follows, then each barometer sample with two and three decimals.
  EXPECT_EQ(first->accelerations,
            "0.500000|-1.250000|9.750000|3|-2|7|1.750000\n"
            "Barometer data\n"
            "1.50|1.000\n"
            "-0.25|2.125\n");
  EXPECT_TRUE(first->signs.empty());
  EXPECT_TRUE(first->images.empty());

  // Later chunks carry no trip description; the barometer block may stand alone.
  const FcdCollectedData barometerOnly{&positions, nullptr, &barometer};
  // A null acceleration pointer is accepted, and the text then holds only the barometer block.
  const auto later = FcdPacket::build(bikeTrip(), 1, false, knownParameters(), barometerOnly);
  EXPECT_TRUE(later->initTrip.empty());
  EXPECT_EQ(later->accelerations, "Barometer data\n1.50|1.000\n-0.25|2.125\n");

  // With every pointer null, both texts stay empty.
  const auto empty = FcdPacket::build(bikeTrip(), 2, false, knownParameters(), {});
  EXPECT_TRUE(empty->positions.empty());
  EXPECT_TRUE(empty->accelerations.empty());
}

TEST(FcdPacketTexts, SamplesThatAreNotFiniteAreLeftOutAndHugeOnesSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<VxFcd::Location> positions;
  // Builds 18 fixes, each with one of six float columns set to NaN, +inf or -inf. None of them
  // appears in the expected text.
  for (int column = 0; column < 6; ++column) {
    for (const float bad : {nan, inf, -inf}) {
      VxFcd::Location fix = location(1.0f, 2.0f, 3.0f);
      float* columns[] = {&fix.latitude, &fix.longitude, &fix.course,
                          &fix.time,     &fix.altitude,  &fix.speed};
      *columns[column] = bad;
      positions.push_back(fix);
    }
  }
  // A latitude of 95 passes unchanged. Course 1e30 saturates to 2147483647, and altitude 1e30,
  // being finite, is printed in full with two decimals.
  VxFcd::Location huge = location(95.0f, 7.0f, 4.0f);
  huge.course = 1e30f;
  huge.altitude = 1e30f;
  huge.horizontalAccuracy = INT_MAX;
  huge.verticalAccuracy = -1;
  positions.push_back(huge);
  // The first acceleration has a NaN, so it is left out. The second has its fourth value at -1e20,
  // which saturates to -2147483648. Each barometer sample has a non-finite value, so both are
  // dropped.
  std::vector<VxFcd::Acceleration> accelerations(2);
  accelerations[0].fifth = nan;
  accelerations[1].fourth = -1e20f;
  const std::vector<VxFcd::BarometerData> barometer = {{inf, 1.0f}, {1.0f, nan}};
  const auto packet = FcdPacket::build(bikeTrip(), 1, false, knownParameters(),
                                       {&positions, &accelerations, &barometer});
  EXPECT_EQ(packet->positions,
            "95.000000|7.000000|2147483647|4.000|2147483647|"
            "1000000015047466219876688855040.00|-1|13.25\n");
  // No barometer sample survives, so there is no header either.
  EXPECT_EQ(packet->accelerations,
            "0.000000|0.000000|0.000000|-2147483648|0|0|0.000000\n");
}

// ---- The cache file.

TEST(FcdPacketFile, APacketWrittenAndReadBackKeepsItsTextsAndGetsAFreshUri) {
  // Round trip: the file has exactly fileBytes() bytes, and no ".tstmp" file is left beside it.
  ScratchFolder folder;
  FcdPacket packet;
  packet.uri = "http://old/uri";
  packet.initTrip = "{\n   \"mode\" : \"freedrive\"\n}\n";
  packet.positions = "1.000000|2.000000|3|4.000|5|6.00|7|8.00\n";
  packet.accelerations = "Barometer data\n1.00|2.000\n";
  packet.signs = "{\n   \"rsrDataBlob\" : {\n      \"Offset\" : 0\n   }\n}\n";
  // The image bytes hold a NUL and a tag-like text. sizeof minus one keeps the inner NUL and drops
  // the terminator, so the reader must neither stop at NUL nor take the inner tag as a part.
  static constexpr char kImageBytes[] = "\x89PNG\0\r\n<INIT_PART>\n\xff";
  packet.images = std::string(kImageBytes, sizeof(kImageBytes) - 1);
  const std::string path = folder / "17";
  ASSERT_TRUE(packet.writeToFile(path));
  EXPECT_EQ(static_cast<std::size_t>(fileSize(path)), packet.fileBytes());
  EXPECT_FALSE(isRegularFile(path + ".tstmp"));

  const auto read = FcdPacket::readFromFile("trip#1", 4, knownParameters(), path);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->uri, FcdPacket::uriFor(knownParameters(), "trip#1", 4));
  EXPECT_EQ(read->initTrip, packet.initTrip);
  EXPECT_EQ(read->positions, packet.positions);
  EXPECT_EQ(read->accelerations, packet.accelerations);
  EXPECT_EQ(read->signs, packet.signs);
  EXPECT_EQ(read->images, packet.images);

  // An empty packet still makes a file of tags that reads back empty.
  ASSERT_TRUE(FcdPacket().writeToFile(path));
  const auto empty = FcdPacket::readFromFile("t", 0, knownParameters(), path);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->positions.empty() && empty->images.empty());
}

TEST(FcdPacketFile, AWriteThatCannotCompleteLeavesNoFile) {
  ScratchFolder folder;
  FcdPacket packet;
  packet.positions = "1|2|3|4|5|6|7|8\n";
  // A missing parent folder makes the write fail.
  EXPECT_FALSE(packet.writeToFile(folder / "missing/17"));
  ASSERT_EQ(mkdir((folder / "folder").c_str(), 0700), 0);
  // An existing directory at the target path makes the write fail too. The directory survives, and
  // no temporary file remains.
  EXPECT_FALSE(packet.writeToFile(folder / "folder"));
  EXPECT_TRUE(isDirectory(folder / "folder"));
  EXPECT_FALSE(isRegularFile(folder / "folder.tstmp"));
}

TEST(FcdPacketFile, BrokenFilesGiveNoPacketOrOnlyThePartsTheSearchesFind) {
  ScratchFolder folder;
  const std::string positions = "<POSITIONS_PART>\nP\n</POSITIONS_PART>\n";
  std::string twoHundredParts;
  for (int i = 0; i < 200; ++i) {
    twoHundredParts += "<POSITIONS_PART>\n" + std::to_string(i) + "\n</POSITIONS_PART>\n";
  }
  struct Case {
    const char* name;
    std::string content;
    bool packet;
    std::string positions;
    std::string images;
  };
  // Only an empty file gives no packet; any other content gives one, with whatever parts the tag
  // search finds. A part runs from the first start tag to the next end tag after it, which is why
  // "tag inside another part" yields "X\n</INIT_PART>\n<POSITIONS_PART>\nP\n". An image part with
  // no end tag stays empty, and of 200 position parts only the first, "0\n", is read.
  const Case cases[] = {
      {"empty", "", false, "", ""},
      {"one byte", "<", true, "", ""},
      {"start tag cut in half", "<POSITI", true, "", ""},
      {"end tag cut in half", "<POSITIONS_PART>\nP\n</POSITIO", true, "", ""},
      {"end before start", "</POSITIONS_PART>\nP\n<POSITIONS_PART>\n", true, "", ""},
      {"tag inside another part",
       "<INIT_PART>\n<POSITIONS_PART>\nX\n</INIT_PART>\n" + positions, true,
       "X\n</INIT_PART>\n<POSITIONS_PART>\nP\n", ""},
      {"images without end", positions + "<BINARIES_PART>\nabc", true, "P\n", ""},
      {"images with NUL bytes",
       positions + "<BINARIES_PART>\n" + std::string("\0a\0", 3) + "</BINARIES_PART>\n", true,
       "P\n",
       std::string("\0a\0", 3)},
      {"NUL bytes before the tags", std::string("\0\0\0", 3) + positions, true, "P\n", ""},
      {"200 parts", twoHundredParts, true, "0\n", ""},
  };
  for (const Case& c : cases) {
    const std::string path = writtenFile(folder, "f", c.content);
    const auto packet = FcdPacket::readFromFile("t", 1, knownParameters(), path);
    ASSERT_EQ(packet != nullptr, c.packet) << c.name;
    if (packet != nullptr) {
      EXPECT_EQ(packet->positions, c.positions) << c.name;
      EXPECT_EQ(packet->images, c.images) << c.name;
    }
  }
}

TEST(FcdPacketFile, FilesAboveTheBoundFoldersAndMissingFilesGiveNoPacket) {
  ScratchFolder folder;
  // The bound is inclusive: a file of exactly kMaxFileBytes is read, and one byte more gives no
  // packet.
  const std::string atBound(FcdPacket::kMaxFileBytes, 'x');
  EXPECT_NE(FcdPacket::readFromFile("t", 1, knownParameters(), writtenFile(folder, "a", atBound)),
            nullptr);
  EXPECT_EQ(FcdPacket::readFromFile("t", 1, knownParameters(),
                                    writtenFile(folder, "b", atBound + "x")),
            nullptr);
  // A folder, a missing path and an empty path each give no packet.
  EXPECT_EQ(FcdPacket::readFromFile("t", 1, knownParameters(), folder.path()), nullptr);
  EXPECT_EQ(FcdPacket::readFromFile("t", 1, knownParameters(), folder / "missing"), nullptr);
  EXPECT_EQ(FcdPacket::readFromFile("t", 1, knownParameters(), ""), nullptr);
}

// ---- Merges.

TEST(FcdPacketMerge, TheTextsJoinInOrderWithOneBarometerHeaderAndTheLongerDescription) {
  struct Case {
    const char* name;
    std::string destination;
    std::string source;
    std::string merged;
  };
  // Acceleration lines from the source go before the destination's barometer block, and two
  // barometer blocks join under one header with the destination's samples first. "Barometer data"
  // inside a line is not a header, so the source block is simply appended after it. With an empty
  // source, a text with two headers comes back unchanged.
  const Case cases[] = {
      {"accelerations into a barometer block", "Barometer data\n1.00|2.000\n",
       "1|2|3|4|5|6|7\n", "1|2|3|4|5|6|7\nBarometer data\n1.00|2.000\n"},
      {"two barometer blocks", "a\nBarometer data\n1.00|1.000\n",
       "b\nBarometer data\n2.00|2.000\n", "a\nb\nBarometer data\n1.00|1.000\n2.00|2.000\n"},
      {"no barometer", "a\n", "b\n", "a\nb\n"},
      {"a B inside a line", "1|Barometer data\n", "Barometer data\n3.00|3.000\n",
       "1|Barometer data\nBarometer data\n3.00|3.000\n"},
      {"two headers in one text", "Barometer data\n1\nBarometer data\n2\n", "",
       "Barometer data\n1\nBarometer data\n2\n"},
  };
  for (const Case& c : cases) {
    FcdPacket destination;
    destination.accelerations = c.destination;
    FcdPacket source;
    source.accelerations = c.source;
    ASSERT_TRUE(destination.append(source)) << c.name;
    EXPECT_EQ(destination.accelerations, c.merged) << c.name;
  }

  FcdPacket destination;
  destination.positions = "p1\n";
  destination.images = "ab";
  FcdPacket source;
  source.initTrip = "{ chunk 0 }\n";
  source.positions = "p2\n";
  source.images = "cd";
  // Positions and images are concatenated, and the empty description takes the source's.
  ASSERT_TRUE(destination.append(source));
  EXPECT_EQ(destination.initTrip, source.initTrip);
  EXPECT_EQ(destination.positions, "p1\np2\n");
  EXPECT_EQ(destination.images, "abcd");
  FcdPacket shorter;
  shorter.initTrip = "{}";
  // "{}" is shorter than the description held, so the description is kept.
  ASSERT_TRUE(destination.append(shorter));
  EXPECT_EQ(destination.initTrip, source.initTrip);
}

TEST(FcdPacketMerge, SignsMoveTheirImageOffsetBehindTheDestinationsImages) {
  const std::string rebased500 =
      "{\n   \"rsrDataBlob\" : {\n      \"Offset\" : 620\n   },\n   \"type\" : \"stop\"\n}\n";
  struct Case {
    const char* name;
    std::string signs;
    std::string merged;
  };
  // Each source object is re-read, and its rsrDataBlob.Offset is moved by the destination's 500
  // image bytes, so 120 becomes 620. An object without a blob gets Offset 500. Text that is not a
  // JSON object, one not closed, or one nested 40 arrays deep, is dropped. A text offset counts as
  // 0, giving 500. A sum past the int64 range saturates: 9223372036854775800 and 1e300 both give
  // 9223372036854775807, while -1e300 gives INT64_MIN + 500 = -9223372036854775308. A blob that is
  // not an object is left as it is.
  const Case cases[] = {
      {"offset 120", "{\"type\":\"stop\",\"rsrDataBlob\":{\"Offset\":120}}", rebased500},
      {"pieces around garbage",
       "junk}{\"type\":\"stop\",\"rsrDataBlob\":{\"Offset\":120}} {not json} \n{\"a\":\"}\"}tail",
       rebased500 + "{\n   \"a\" : \"}\",\n   \"rsrDataBlob\" : {\n      \"Offset\" : 500\n   }\n}\n"},
      {"no closing brace", "{\"rsrDataBlob\":{\"Offset\":1}", ""},
      {"not an object", "[1,{}]", ""},
      {"a number before the brace", "5}", ""},
      {"offset as text", "{\"rsrDataBlob\":{\"Offset\":\"7\"}}",
       "{\n   \"rsrDataBlob\" : {\n      \"Offset\" : 500\n   }\n}\n"},
      {"negative offset", "{\"rsrDataBlob\":{\"Offset\":-5}}",
       "{\n   \"rsrDataBlob\" : {\n      \"Offset\" : 495\n   }\n}\n"},
      {"offset 2^62", "{\"rsrDataBlob\":{\"Offset\":4611686018427387904}}",
       "{\n   \"rsrDataBlob\" : {\n      \"Offset\" : 4611686018427388404\n   }\n}\n"},
      {"offset near the end of the range", "{\"rsrDataBlob\":{\"Offset\":9223372036854775800}}",
       "{\n   \"rsrDataBlob\" : {\n      \"Offset\" : 9223372036854775807\n   }\n}\n"},
      {"offset 1e300", "{\"rsrDataBlob\":{\"Offset\":1e300}}",
       "{\n   \"rsrDataBlob\" : {\n      \"Offset\" : 9223372036854775807\n   }\n}\n"},
      {"offset -1e300", "{\"rsrDataBlob\":{\"Offset\":-1e300}}",
       "{\n   \"rsrDataBlob\" : {\n      \"Offset\" : -9223372036854775308\n   }\n}\n"},
      {"blob that is not an object", "{\"rsrDataBlob\":3}", "{\n   \"rsrDataBlob\" : 3\n}\n"},
      {"too deep", "{\"a\":" + std::string(40, '[') + std::string(40, ']') + "}", ""},
  };
  for (const Case& c : cases) {
    FcdPacket destination;
    destination.images = std::string(500, 'i');
    FcdPacket source;
    source.signs = c.signs;
    source.images = "j";
    ASSERT_TRUE(destination.append(source)) << c.name;
    EXPECT_EQ(destination.signs, c.merged) << c.name;
    EXPECT_EQ(destination.images.size(), 501u) << c.name;
  }
}

TEST(FcdPacketMerge, AMergePastTheFileBoundIsRefusedAndChangesNothing) {
  FcdPacket full;
  full.positions = "p\n";
  // Fills the packet to exactly the bound; an empty source still merges.
  full.images = std::string(FcdPacket::kMaxFileBytes - full.fileBytes(), 'i');
  ASSERT_EQ(full.fileBytes(), FcdPacket::kMaxFileBytes);
  FcdPacket empty;
  EXPECT_TRUE(full.append(empty));
  EXPECT_EQ(full.fileBytes(), FcdPacket::kMaxFileBytes);

  FcdPacket oneMore;
  oneMore.positions = "q";
  // One more byte is refused, and the destination keeps its texts and size.
  EXPECT_FALSE(full.append(oneMore));
  EXPECT_EQ(full.positions, "p\n");
  EXPECT_EQ(full.fileBytes(), FcdPacket::kMaxFileBytes);

  // Signs whose styled form outgrows the bound are refused as well.
  FcdPacket half;
  half.images = std::string(FcdPacket::kMaxFileBytes / 2, 'i');
  FcdPacket wideSigns;
  // Each piece is 15 raw bytes, but its styled form, re-indented and given a blob, is larger. So
  // the raw signs stay under half the bound while the merge still exceeds it, and the signs are
  // left empty.
  for (int i = 0; i < 20000; ++i) {
    wideSigns.signs += "{\"a\":[[[[0]]]]}";
  }
  ASSERT_LT(wideSigns.fileBytes(), FcdPacket::kMaxFileBytes / 2);
  EXPECT_FALSE(half.append(wideSigns));
  EXPECT_TRUE(half.signs.empty());

  // A destination already past the bound merges nothing.
  FcdPacket oversized;
  oversized.images = std::string(FcdPacket::kMaxFileBytes + 1, 'i');
  // A destination already over the bound refuses even an empty source.
  EXPECT_FALSE(oversized.append(empty));
  EXPECT_EQ(oversized.images.size(), FcdPacket::kMaxFileBytes + 1);
}
