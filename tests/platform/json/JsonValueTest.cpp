/*
 * Tests parseJson and serializeJson, which convert between JSON text and PlistValue trees,
 * covering type mapping, rejected input, nesting depth and round trips.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/json/JsonValue.h"

using namespace platform;

TEST(JsonValue, MapsEveryKindAndDropsNulls) {
  const auto value =
      parseJson(R"({"s":"t","i":-3,"big":18446744073709551615,"r":1.5,"b":true,"n":null,)"
                R"("a":[1,null,"x"],"o":{"k":null}})");
  ASSERT_TRUE(value);
  const auto& dictionary = *value->get<PlistDictionary>();
  EXPECT_EQ(dictionary.at("s"), PlistValue("t"));
  EXPECT_EQ(dictionary.at("i"), PlistValue(-3));
  EXPECT_EQ(dictionary.at("big").type(), PlistType::Real);
  EXPECT_EQ(dictionary.at("r"), PlistValue(1.5));
  EXPECT_EQ(dictionary.at("b"), PlistValue(true));
  EXPECT_FALSE(dictionary.contains("n"));
  EXPECT_EQ(dictionary.at("a"), PlistValue(PlistArray{1, "x"}));
  EXPECT_EQ(dictionary.at("o"), PlistValue(PlistDictionary{}));
}

TEST(JsonValue, FragmentsAndBadText) {
  EXPECT_EQ(parseJson("\"x\""), PlistValue("x"));
  EXPECT_EQ(parseJson(" 12 "), PlistValue(12));
  EXPECT_EQ(parseJson("null"), PlistValue());
  // Every entry breaks strict JSON: empty, unclosed, trailing comma, single quotes, partial
  // literal, trailing text, comment, NaN.
  for (const char* bad : {"", "{", "[1,]", "{'a':1}", "tru", "{} x", "[1] // c", "NaN"}) {
    std::string error;
    EXPECT_FALSE(parseJson(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(JsonValue, DepthIsLimited) {
  // 100000 levels of nesting must be refused, while 100 must still parse.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(parseJson(deep));
  const std::string shallow = std::string(100, '[') + std::string(100, ']');
  EXPECT_TRUE(parseJson(shallow));
}

TEST(JsonValue, SerialisesCompactlyAndRoundTrips) {
  const PlistValue value(
      PlistDictionary{{"a", PlistArray{1, 2.5, "x\"y", true}}, {"b", "\xC3\xA9"}});
  const auto text = serializeJson(value);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "{\"a\":[1,2.5,\"x\\\"y\",true],\"b\":\"\xC3\xA9\"}");
  EXPECT_EQ(parseJson(*text), value);
  // Binary data and NaN have no JSON form, so serialisation fails.
  EXPECT_FALSE(serializeJson(PlistValue(PlistData{1})));
  EXPECT_FALSE(serializeJson(PlistValue(std::nan(""))));
}
