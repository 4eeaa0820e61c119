/*
 * Checks standin::globMatches against a table of pattern and path pairs, then against a long path.
 * Per the table, a single star never spans a slash while a double star does and may match nothing.
 * A question mark takes exactly one character that is not a slash. The empty pattern matches only
 * the empty path.
 */
#include "tools/standin/glob.h"

#include <gtest/gtest.h>

namespace {

struct GlobCase {
  const char* pattern;
  const char* path;
  bool matches;
};

TEST(GlobMatching, StarsStayInOrCrossSegments) {
  const GlobCase cases[] = {
      {"/cities.json", "/cities.json", true},
      {"/cities.json", "/cities.jsonx", false},
      {"/app/*.json", "/app/getarticles.json", true},
      {"/app/*.json", "/app/sub/getarticles.json", false},
      {"/app/**.json", "/app/sub/getarticles.json", true},
      {"/package/**", "/package/", true},
      {"/package/**", "/package/textures/a.txg", true},
      {"/**", "/", true},
      {"*", "/", false},
      {"/file?.tsm", "/file1.tsm", true},
      {"/file?.tsm", "/file/.tsm", false},
      {"/file?.tsm", "/file.tsm", false},
      {"/a*b*c*d*e*f", "/aXbXcXdXeXg", false},
      {"", "", true},
      {"", "/", false},
  };
  for (const GlobCase& c : cases) {
    EXPECT_EQ(standin::globMatches(c.pattern, c.path), c.matches)
        << c.pattern << " against " << c.path;
  }
}

TEST(GlobMatching, ManyStarsOnLongPathsStayQuick) {
  const std::string path = "/" + std::string(4000, 'a') + "b";
  // The 4002-character path holds no 'c', so every way of placing the eight stars must fail before
  // false comes back.
  EXPECT_FALSE(standin::globMatches("/*a*a*a*a*a*a*a*a*c", path));
  // Double stars take any run of the 4000 a's, so the final 'b' completes the match.
  EXPECT_TRUE(standin::globMatches("/**a**a**b", path));
}

}  // namespace
