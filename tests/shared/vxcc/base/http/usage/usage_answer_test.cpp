/*
 * Checks usageAnswerConfirms: an answer confirms only when its status object holds the integers
 * apiCode 600 and httpCode 200, in any order and among other members. Wrong codes, string or
 * fractional numbers, truncated or non-JSON text, very deep nesting and a null pointer all give
 * false.
 */
#include "shared/vxcc/base/http/usage/UsageAnswer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool confirms(const std::string& body) {
  return usageAnswerConfirms(body.data(), body.size());
}

TEST(UsageAnswerTest, OnlyApiCode600WithHttp200Confirms) {
  EXPECT_TRUE(confirms(R"({"status":{"apiCode":600,"httpCode":200}})"));
  EXPECT_TRUE(confirms(R"({"status":{"httpCode":200,"apiCode":600,"extra":[1]},"x":1})"));
  EXPECT_FALSE(confirms(R"({"status":{"apiCode":500,"httpCode":200}})"));
  EXPECT_FALSE(confirms(R"({"status":{"apiCode":600,"httpCode":404}})"));
}

TEST(UsageAnswerTest, MalformedAnswersNeverConfirm) {
  const std::string deepNesting = std::string(5 * 1024 * 1024, '[');
  // The status inside is right, but the string never closes, so a confirmation needs the whole
  // document to parse.
  std::string huge = R"({"status":{"apiCode":600,"httpCode":200},"pad":")";
  huge += std::string(10 * 1024 * 1024, 'x');
  const std::string cases[] = {
      "",
      "[1,2]",
      R"("status")",
      R"({"status":[600,200]})",
      R"({"status":{"apiCode":"600","httpCode":"200"}})",
      R"({"status":{"apiCode":600.5,"httpCode":200}})",
      R"({"status":{"apiCode":600,"httpCode":2)",
      "\x00\xff\xfe garbage",
      deepNesting,
      huge,
  };
  for (const std::string& body : cases) {
    EXPECT_FALSE(confirms(body)) << body.substr(0, 40);
  }
  EXPECT_FALSE(usageAnswerConfirms(nullptr, 5));
}

}  // namespace
