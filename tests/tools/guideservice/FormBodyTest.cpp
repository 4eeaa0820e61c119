/*
 * Checks standin::decodeForm against a table of bodies. Well-formed bodies must decode to exactly
 * the expected map: plus becomes a space, percent escapes are decoded (a NUL byte included), and
 * only the first equals sign splits a field. Missing values, empty fields, bad or short escapes
 * and repeated keys must yield nothing.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "tools/guideservice/FormBody.h"

using Form = std::map<std::string, std::string>;

TEST(FormBody, DecodesExactlyAndRefusesMalformedBodies) {
  const struct {
    const char* body;
    std::optional<Form> expected;
  } cases[] = {
      {"", Form{}},
      {"platform=ios&city_id=1", Form{{"platform", "ios"}, {"city_id", "1"}}},
      {"password=p%26ss%3D%2B%20word", Form{{"password", "p&ss=+ word"}}},
      {"a=x+y&b=%C3%A9%00z", Form{{"a", "x y"}, {"b", std::string("\xC3\xA9\0z", 4)}}},
      {"empty=", Form{{"empty", ""}}},
      {"a=1=2", Form{{"a", "1=2"}}},
      {"novalue", std::nullopt},
      {"a=1&", std::nullopt},
      {"a=1&&b=2", std::nullopt},
      {"a=%zz", std::nullopt},
      {"a=%4", std::nullopt},
      {"a=1&a=2", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(standin::decodeForm(c.body), c.expected) << c.body;
  }
}
