/*
 * Tests reading routing profiles: CRoutingProfile turns each H: type line into three speed factors
 * keyed by type id. CRoutingProfilesManager loads a default profile and country profiles from one
 * folder and maps each map country to a profile index. A country profile applies through the code
 * in its file name or through a matching countries file. Every manager failure leaves it unloaded,
 * with no profiles and no country map.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/vxcc/router/config/CRoutingProfile.h"
#include "shared/vxcc/router/config/CRoutingProfilesManager.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// The empty first code is mapped to profile 0, the default.
const std::vector<std::string> kMapCountries{"", "DE", "FR", "MC"};

// Three road types, ids 1, 2 and 3.
const char* const kDefaultProfile =
    "/* speeds of the default profile */\n"
    "H:motorway\t1\t130\t130\t130\n"
    "H:primary\t2\t90\t50\t50\n"
    "H:residential\t3\t30\t30\t30\n";

TEST(RoutingProfileTest, TypeLinesGiveFactorsOfTheReferenceSpeed) {
  ScratchFolder scratch;
  // The numbers fit factor = 130 / speed, with a speed of 0 kept as 0: 130 / 130 = 1 and 130 / 65
  // = 2, then 130 / 26 = 5, 130 / 1e1 = 13 and 130 / 13.0 = 10. A leading +, an exponent, a
  // negative id and a CRLF end are all accepted.
  writeWholeFile(scratch / "p.txt", "H:x\t1\t130\t0\t65\r\nH:y\t-4\t+26\t1e1\t13.0\n");
  CRoutingProfile profile;
  ASSERT_EQ(profile.read(scratch.path(), "p.txt"), eSUCCESS);
  EXPECT_EQ(profile.speeds().at(1), (SpeedFactors{1.0f, 0.0f, 2.0f}));
  EXPECT_EQ(profile.speeds().at(-4), (SpeedFactors{5.0f, 13.0f, 10.0f}));
  EXPECT_EQ(profile.typeCount(), 2);
  EXPECT_EQ(profile.typeIdSum(), -3);
}

TEST(RoutingProfileTest, ABadTypeLineStopsTheReadKeepingEarlierLines) {
  ScratchFolder scratch;
  const std::vector<std::string> badLines{
      "H:x\t2\t130\t65",           // four fields
      "H:x\t2\t130\t-1\t65",       // negative speed
      "H:x\t2\tnan\t65\t65",       // not a number a speed can be
      "H:x\t2\t130\tinf\t65",      //
      "H:x\t2\t1e40\t65\t65",      // past the float range
      "H:x\t2\t1e-38\t65\t65",     // a factor past the float range
      "H:x\t2147483648\t1\t1\t1",  // an id past int32
      "H:x\tid\t1\t1\t1",          //
      "H:",                        // no name field
  };
  for (const std::string& bad : badLines) {
    // Each bad line follows type 1 and comes before type 3, so a count of 1 with id 1 present
    // shows the read kept what came before and stopped at the bad line.
    writeWholeFile(scratch / "p.txt", "H:a\t1\t130\t130\t130\n" + bad + "\nH:c\t3\t1\t1\t1\n");
    CRoutingProfile profile;
    EXPECT_EQ(profile.read(scratch.path(), "p.txt"), eFAILED_READING_ROUTING_PROFILES) << bad;
    EXPECT_EQ(profile.typeCount(), 1) << bad;
    EXPECT_EQ(profile.speeds().count(1), 1u) << bad;
  }
}

TEST(RoutingProfileTest, MissingFileGives20) {
  ScratchFolder scratch;
  CRoutingProfile profile;
  EXPECT_EQ(profile.read(scratch.path(), "absent.txt"), eRESOURCE_FILE_MISSING);
  // An empty file name is also reported missing.
  EXPECT_EQ(profile.read(scratch.path(), ""), eRESOURCE_FILE_MISSING);
}

class RoutingProfilesManagerTest : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    writeWholeFile(scratch / name, text);
  }
  RouteStatus load(const std::vector<std::string>& countries = kMapCountries) {
    return manager.load(scratch.path(), countries);
  }
  ScratchFolder scratch;
  CRoutingProfilesManager manager;
};

TEST_F(RoutingProfilesManagerTest, CountryProfilesApplyToTheirCountries) {
  write("tsRoutingProfileDefault.txt", kDefaultProfile);
  write("tsRoutingProfile_MC.txt",
        "H:motorway\t1\t110\t110\t110\nH:primary\t2\t50\t50\t50\n"
        "H:residential\t3\t30\t30\t30\n");
  // A group of countries named by a countries file, CRLF line ends included.
  write("tsRoutingProfile_WEST.txt", kDefaultProfile);
  write("tsCountries_WEST.txt", "DE\r\nFR\n");
  // Not a country of the map, and no countries file: applies nowhere.
  write("tsRoutingProfile_XX.txt", "H:only\t9\t1\t1\t1\n");
  // Not profile names.
  write("tsRoutingProfile_MC.txt.bak", "");
  write("tsRoutingProfile_.txt.txt", "");
  ASSERT_EQ(load(), eSUCCESS);
  // The three are default, MC and WEST; XX and the two lookalike names add nothing.
  ASSERT_EQ(manager.profiles().size(), 3u);
  // Profile 1 is MC's, giving 130 / 110 for its motorway.
  EXPECT_FLOAT_EQ(manager.profiles()[1]->speeds().at(1)[0], 130.0f / 110.0f);
  // The empty code goes to the default 0, DE and FR go through WEST's countries file to profile 2,
  // and MC goes to its own profile 1.
  EXPECT_EQ(manager.profileOfCountry(), (std::vector<int32_t>{0, 2, 2, 1}));
}

TEST_F(RoutingProfilesManagerTest, FallsBackToTheOldDefaultName) {
  // Only the old name exists here, and its three types are loaded as the default.
  write("osmtypesDefault.txt", kDefaultProfile);
  ASSERT_EQ(load(), eSUCCESS);
  EXPECT_EQ(manager.profiles().front()->typeCount(), 3);
}

TEST_F(RoutingProfilesManagerTest, FailuresLeaveTheManagerEmpty) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    RouteStatus status;
  };
  const std::string oneTypeFewer = "H:motorway\t1\t130\t130\t130\nH:primary\t2\t90\t50\t50\n";
  // The one-type-fewer case shows that a country profile must carry the default's types: two of
  // three fails as inconsistent, like a default with none.
  const std::vector<Case> cases{
      {"no default profile", {}, eRESOURCE_FILE_MISSING},
      // A bad default falls back to the old name; the old one answers.
      {"bad default line",
       {{"tsRoutingProfileDefault.txt", "H:a\t1\t1\n"}},
       eRESOURCE_FILE_MISSING},
      {"bad default lines under both names",
       {{"tsRoutingProfileDefault.txt", "H:a\t1\t1\n"}, {"osmtypesDefault.txt", "H:a\t1\n"}},
       eFAILED_READING_ROUTING_PROFILES},
      {"default with no types",
       {{"tsRoutingProfileDefault.txt", "nothing\n"}},
       eINCONSISTENT_ROUTE_PROFILES},
      {"one type fewer",
       {{"tsRoutingProfileDefault.txt", kDefaultProfile},
        {"tsRoutingProfile_MC.txt", oneTypeFewer}},
       eINCONSISTENT_ROUTE_PROFILES},
      {"two files name DE",
       {{"tsRoutingProfileDefault.txt", kDefaultProfile},
        {"tsRoutingProfile_DE.txt", kDefaultProfile},
        {"tsRoutingProfile_G.txt", kDefaultProfile},
        {"tsCountries_G.txt", "DE\n"}},
       eCOUNTRY_PROFILE_DEFINED_MULTIPLE_TIMES},
      {"a three-letter country",
       {{"tsRoutingProfileDefault.txt", kDefaultProfile},
        {"tsRoutingProfile_G.txt", kDefaultProfile},
        {"tsCountries_G.txt", "DE\nMCO\n"}},
       eINVALID_COUNTRY_CODE},
      {"a four-letter country",
       {{"tsRoutingProfileDefault.txt", kDefaultProfile},
        {"tsRoutingProfile_G.txt", kDefaultProfile},
        {"tsCountries_G.txt", "MONA\n"}},
       eINVALID_COUNTRY_CODE},
      {"a bad line in a country profile",
       {{"tsRoutingProfileDefault.txt", kDefaultProfile},
        {"tsRoutingProfile_MC.txt", "H:motorway\t1\t-1\t1\t1\n"}},
       eFAILED_READING_ROUTING_PROFILES},
      {"a country profile over the size cap",
       {{"tsRoutingProfileDefault.txt", kDefaultProfile},
        {"tsRoutingProfile_MC.txt", std::string(kDefaultProfile) + std::string(4 << 20, '\n')}},
       eFAILED_READING_ROUTING_PROFILES},
  };
  for (const Case& c : cases) {
    // A new folder and manager for each case, so no file or state from an earlier case takes part.
    ScratchFolder folder;
    for (const auto& [name, text] : c.files) {
      writeWholeFile(folder / name, text);
    }
    CRoutingProfilesManager fresh;
    EXPECT_EQ(fresh.load(folder.path(), kMapCountries), c.status) << c.what;
    EXPECT_FALSE(fresh.loaded()) << c.what;
    EXPECT_TRUE(fresh.profiles().empty()) << c.what;
    EXPECT_TRUE(fresh.profileOfCountry().empty()) << c.what;
  }
}

// The old comment rule let a comment closed on its opening line swallow every type line
// after it, and counted a repeated id twice; both left consistent profiles failing.
TEST_F(RoutingProfilesManagerTest, OneLineCommentsAndRepeatedIdsKeepProfilesConsistent) {
  write("tsRoutingProfileDefault.txt", std::string("/* closed here */\n") + kDefaultProfile);
  write("tsRoutingProfile_MC.txt",
        std::string(kDefaultProfile) + "H:primary again\t2\t80\t40\t40\n");
  ASSERT_EQ(load(), eSUCCESS);
  // Both sums are 1 + 2 + 3 = 6: the types after the one-line comment are read, and the repeated
  // id 2 in MC counts once instead of making 8.
  EXPECT_EQ(manager.profiles()[0]->typeIdSum(), 6);
  EXPECT_EQ(manager.profiles()[1]->typeIdSum(), 6);
  // The later line for id 2 wins, giving 130 / 80 rather than the default's 130 / 90.
  EXPECT_FLOAT_EQ(manager.profiles()[1]->speeds().at(2)[0], 130.0f / 80.0f);
}

TEST_F(RoutingProfilesManagerTest, CountryListsAreChecked) {
  write("tsRoutingProfileDefault.txt", kDefaultProfile);
  // An empty list, one without the leading empty code and one that repeats DE are each refused,
  // while {""} and {"", "MC"} pass.
  const std::vector<std::vector<std::string>> badLists{{}, {"DE"}, {"", "DE", "DE"}};
  for (const auto& list : badLists) {
    EXPECT_EQ(load(list), eINVALID_PARAMS);
    EXPECT_FALSE(manager.loaded());
  }
  EXPECT_EQ(load({""}), eSUCCESS);
  EXPECT_EQ(load({"", "MC"}), eSUCCESS);
  EXPECT_EQ(manager.load(scratch / "absent", kMapCountries), eRESOURCE_FILE_MISSING);
}

TEST_F(RoutingProfilesManagerTest, CountriesFilesAreCutAsTheRouterReadsThem) {
  std::vector<std::string> codes;
  // Until setCountries gives the map's codes, readCountryList refuses with eINVALID_PARAMS, so the
  // countries must be set first.
  EXPECT_EQ(manager.readCountryList(scratch / "c.txt", codes), eINVALID_PARAMS);
  ASSERT_EQ(manager.setCountries(kMapCountries), eSUCCESS);
  // An absent countries file is not an error and yields no codes.
  EXPECT_EQ(manager.readCountryList(scratch / "absent.txt", codes), eSUCCESS);
  EXPECT_TRUE(codes.empty());
  // Blank lines and CRLF ends are skipped, and a last line without a line end is still read.
  write("c.txt", "MC\r\n\r\n\nDE\nFR");
  EXPECT_EQ(manager.readCountryList(scratch / "c.txt", codes), eSUCCESS);
  EXPECT_EQ(codes, (std::vector<std::string>{"MC", "DE", "FR"}));
  codes.clear();
  // A code holding a NUL byte stops the read with eINVALID_COUNTRY_CODE, keeping the codes read
  // before it.
  write("c.txt", std::string("MC\nD\0\n", 6));
  EXPECT_EQ(manager.readCountryList(scratch / "c.txt", codes), eINVALID_COUNTRY_CODE);
  EXPECT_EQ(codes, (std::vector<std::string>{"MC"}));
  codes.clear();
  write("c.txt", "");
  EXPECT_EQ(manager.readCountryList(scratch / "c.txt", codes), eSUCCESS);
  EXPECT_TRUE(codes.empty());
}

}  // namespace
