// The compile command's options: what it accepts and what it refuses before compiling.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/mapc/compile/CompileOptions.h"

namespace {

// Tests mapc's compile option parser. Each case turns a string into an argument vector, passes it
// to parseCompileOptions, and then checks either the filled CompileOptions or the refusal. parse
// always puts the required input and output options first, so each case only spells out the
// options under test. Accepted cases show how repeated options merge. Refused cases cover unsafe
// names, malformed boxes, out-of-range counts, and options that lack the option they depend on.
// isPlainName is also checked on its own.
bool parse(const std::string& arguments, mapc::CompileOptions& options) {
  std::vector<std::string> words;
  // Splitting on whitespace means no argument in these cases can contain a space.
  std::istringstream in("--input x.pbf --output out " + arguments);
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  // argv points into the buffers of words, so words must outlive the call. No program name is
  // added, so argv[0] is "--input" itself.
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  // The reset keeps fields set by an earlier parse from making a later case pass.
  options = {};
  return mapc::parseCompileOptions(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(CompileOptionsTest, AcceptsServiceTreeAndPackageOptions) {
  mapc::CompileOptions options;
  ASSERT_TRUE(
      parse("--service-tree S --raw-roads 2,7 --raw-roads 3 --package-dir P "
            "--package monaco --box 7.349,43.71,7.491,43.77 "
            "--package strip0 --box -1.5,-2,1e-3,2 --shoreline gshhs_h.nc",
            options));
  EXPECT_EQ(options.serviceTree, "S");
  EXPECT_EQ(options.shoreline, "gshhs_h.nc");
  // --raw-roads may repeat and each value is a comma list, so all ids merge into one sorted set:
  // "2,7" and "3" give {2, 3, 7}.
  EXPECT_EQ(options.rawRoads, (std::set<uint32_t>{2, 3, 7}));
  EXPECT_EQ(options.packageFolder, "P");
  // Each --package opens a package, and its --box gives west, south, east, north in that order.
  // The value 1e-3 is accepted as 0.001.
  ASSERT_EQ(options.packages.size(), 2u);
  EXPECT_EQ(options.packages[0].name, "monaco");
  EXPECT_DOUBLE_EQ(options.packages[0].west, 7.349);
  EXPECT_DOUBLE_EQ(options.packages[0].north, 43.77);
  EXPECT_DOUBLE_EQ(options.packages[1].east, 0.001);
  EXPECT_TRUE(options.versionListLines.empty());
  EXPECT_TRUE(options.versionFileNames.empty());
  // mapping is filled even though no option in the string sets it.
  EXPECT_FALSE(options.mapping.empty());

  ASSERT_TRUE(
      parse("--service-tree S --version-file version.txt --version-file list2.txt", options));
  // Repeated --version-file values keep their order and are not merged.
  EXPECT_EQ(options.versionFileNames, (std::vector<std::string>{"version.txt", "list2.txt"}));

  EXPECT_FALSE(parse("--service-tree S --version-entry 20150413_23000_http://a_r_v_n_v_t_i",
                     options));  // one token, not nine fields
}

TEST(CompileOptionsTest, RefusesUnsafeNamesMalformedBoxesAndOrphanOptions) {
  // Each string is refused on its own. A blank comment shares the rule written above it.
  const char* refused[] = {
      "--package monaco",                                     // no box
      "--package monaco --raw --box 1,2,3,4",                 // box not right after the name
      "--box 1,2,3,4",                                        // box without a package
      "--package ../x --box 1,2,3,4",                         // not a plain name
      "--package a/b --box 1,2,3,4",                          //
      "--package .. --box 1,2,3,4",                           //
      "--package a.b --box 1,2,3,4",                          // the engine cuts names at "."
      "--package a --box 1,2,3,4 --package a --box 1,2,3,4",  // twice
      "--package a --box 1,2,3",                              // three numbers
      "--package a --box 1,2,3,4,",                           //
      "--package a --box 3,2,1,4",                            // west east of east
      "--package a --box 1,4,3,2",                            // south north of north
      "--package a --box 1,2,3,nan",                          //
      "--package a --box 1,2,3,4x",                           //
      "--package a --box -181,2,3,4",                         //
      "--service-tree S --raw-roads 0",                       // tile ids start at 1
      "--service-tree S --raw-roads 1073741824",              // beyond 2^30 - 1
      "--service-tree S --raw-roads 1,,2",                    //
      "--service-tree S --raw-roads -1",                      //
      "--raw-roads 2",                                        // nothing to apply it to
      "--version-entry x",                                    //
      "--version-file v.txt",                                 // no service tree
      "--service-tree S --version-file ../v.txt",             // not a plain name
      "--service-tree S --version-file ..",                   //
      "--service-tree",                                       // no value
  };
  mapc::CompileOptions options;
  for (const char* arguments : refused) {
    EXPECT_FALSE(parse(arguments, options)) << arguments;
  }
  // The largest tile id, 2^30 - 1, is accepted, and --raw-roads is valid next to a package without
  // any service tree.
  EXPECT_TRUE(parse("--package a --box 1,2,3,4 --raw-roads 1073741823", options));
}

TEST(CompileOptionsTest, JobsAreAPositiveCountOrOnePerCore) {
  mapc::CompileOptions options;
  ASSERT_TRUE(parse("", options));
  EXPECT_EQ(options.jobs, 0u);  // one per core
  // These are the edges of the accepted range, 1 to 1024.
  for (const auto& [text, jobs] :
       {std::pair{"1", 1u}, std::pair{"8", 8u}, std::pair{"1024", 1024u}}) {
    ASSERT_TRUE(parse(std::string("--jobs ") + text, options)) << text;
    EXPECT_EQ(options.jobs, jobs);
  }
  // Zero, negative and out-of-range counts, trailing text and an explicit plus sign are all
  // refused.
  for (const char* text : {"0", "-1", "1025", "99999", "2x", "+3"}) {
    EXPECT_FALSE(parse(std::string("--jobs ") + text, options)) << text;
  }
  EXPECT_FALSE(parse("--jobs", options));
}

TEST(CompileOptionsTest, PlainNamesAreSinglePathComponents) {
  // "..." passes while "." and ".." fail, so the check rejects those two exact names rather than
  // dots in general.
  for (const char* name : {"monaco", "strip0", "a-b_c", "..."}) {
    EXPECT_TRUE(mapc::isPlainName(name)) << name;
  }
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "a/b", "/a", std::string("a\0b", 3)}) {
    EXPECT_FALSE(mapc::isPlainName(name)) << name;
  }
}

}  // namespace
