/*
 * Tests addWarningRulesFile, which reads comma-separated lines into PoiWarningRules keyed by
 * (type, country key). Each case writes its text to a scratch file and reads it under type 3. The
 * cases cover comment lines, the random flag, distance parsing, line ends, the 4 KiB line limit,
 * paths that are refused, and later lines replacing earlier ones.
 */
#include "shared/vxcc/positioning/tracker/PoiWarningRulesFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

struct Rule {
  std::string key;
  std::vector<int32_t> distances;
  bool random;
  std::string adviceName;
};

// Flattens the map in its own order, which the expected lists give sorted by key, and checks that
// every entry was filed under the type that was read.
std::vector<Rule> rulesOf(const PoiWarningRules& rules, int32_t type) {
  std::vector<Rule> found;
  for (const auto& [key, rule] : rules) {
    EXPECT_EQ(key.first, type);
    found.push_back({key.second, rule.distances, rule.random, rule.adviceName});
  }
  return found;
}

// ASSERT_EQ returns from this helper only, so a wrong count skips the element checks while the
// caller's loop goes on.
void expectRules(const std::vector<Rule>& actual, const std::vector<Rule>& expected,
                 const std::string& name) {
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].key, expected[i].key) << name;
    EXPECT_EQ(actual[i].distances, expected[i].distances) << name << " " << expected[i].key;
    EXPECT_EQ(actual[i].random, expected[i].random) << name << " " << expected[i].key;
    EXPECT_EQ(actual[i].adviceName, expected[i].adviceName) << name << " " << expected[i].key;
  }
}

// A valid line padded with spaces to `length` bytes. The trailing spaces after the distance 5
// still read as 5.
std::string longLine(size_t length) {
  std::string line = "DE,long,false,5";
  line.resize(length, ' ');
  return line;
}

TEST(PoiWarningRulesFileTest, ReadsEachLineIntoTheRuleOfItsKey) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<Rule> rules;
  };
  // Distances are read as leading digits after an optional sign: abc and +-3 give 0, 12x gives 12,
  // and values past 32 bits are dropped. Only true, True and TRUE set the random flag. A later
  // line of a key replaces the earlier one.
  const Case cases[] = {
      {"comments, lines without a comma, replaced keys",
       "# MC,comment,false,1\nno comma here\nMC,first,false,1\nMC,warn,TRUE,200,400\n"
       "GENERIC,speed,false,1000,500,300,100\n",
       {{"GENERIC", {1000, 500, 300, 100}, false, "speed"}, {"MC", {200, 400}, true, "warn"}}},
      {"random flag spellings",
       "AA,a,true\nAB,b,True\nAC,c,true \nAD,d, true\nAE,e,yes\nAF,f\n",
       {{"AA", {}, true, "a"},
        {"AB", {}, true, "b"},
        {"AC", {}, false, "c"},
        {"AD", {}, false, "d"},
        {"AE", {}, false, "e"},
        {"AF", {}, false, "f"}}},
      {"distances as leading digits, past 32 bits skipped",
       "MC,n,false,2147483648,-300,abc,12x, 7,+5,-2147483649,2147483647,-2147483648,+-3\n",
       {{"MC", {-300, 0, 12, 7, 5, 2147483647, -2147483648, 0}, false, "n"}}},
      {"CRLF line ends",
       "MC,n,true,100,200\r\nDE,m,false,1\r\n",
       {{"DE", {1}, false, "m"}, {"MC", {100, 200}, true, "n"}}},
      {"only commas", ",,,,\n", {{"", {0, 0}, false, ""}}},
      {"no line end at the end", "MC,n,false,5", {{"MC", {5}, false, "n"}}},
      {"binary bytes",
       std::string("\x00\xff,\x01,true,5\n", 12),
       {{std::string("\x00\xff", 2), {5}, true, "\x01"}}},
      {"empty file", "", {}},
      {"a line of 4 KiB is read, a longer one skipped",
       longLine(4096) + "\r\n" + longLine(4097) + "\n" + "MC,tail,false," +
           std::string(10 * 1024, '1') + "\nGENERIC,g,false,9\n",
       {{"DE", {5}, false, "long"}, {"GENERIC", {9}, false, "g"}}},
  };
  for (const Case& c : cases) {
    // Each case gets its own scratch folder and file.
    ScratchFolder scratch;
    const std::string path = scratch / "POI_config.csv";
    writeWholeFile(path, c.text);
    PoiWarningRules rules;
    ASSERT_TRUE(addWarningRulesFile(rules, 3, path)) << c.name;
    expectRules(rulesOf(rules, 3), c.rules, c.name);
  }
}

TEST(PoiWarningRulesFileTest, OnlyRegularFilesAreRead) {
  ScratchFolder scratch;
  const std::string fifo = scratch / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PoiWarningRules rules{{{3, "MC"}, PoiWarningRule{{1}, false, "kept"}}};
  // Each path returns false and leaves the rule that was already there.
  for (const std::string& path : {scratch / "missing.csv", scratch.path(), fifo, std::string()}) {
    EXPECT_FALSE(addWarningRulesFile(rules, 3, path)) << path;
  }
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules.begin()->second.adviceName, "kept");
}

TEST(PoiWarningRulesFileTest, LinesOfManyFilesAndTypesKeepTheirKeys) {
  ScratchFolder scratch;
  const std::string path = scratch / "rules.csv";
  std::string text;
  for (int line = 0; line < 100000; ++line) {
    text += (line % 2 == 0 ? "MC,even,false," : "DE,odd,false,") + std::to_string(line) + "\n";
  }
  writeWholeFile(path, text);
  PoiWarningRules rules;
  ASSERT_TRUE(addWarningRulesFile(rules, 0, path));
  ASSERT_TRUE(addWarningRulesFile(rules, 1, path));
  // Two keys per type, and the last line of each key wins: 99998 is the last even line and 99999
  // the last odd one.
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules.at({0, "MC"}).distances, std::vector<int32_t>{99998});
  EXPECT_EQ(rules.at({1, "DE"}).distances, std::vector<int32_t>{99999});
}

}  // namespace
