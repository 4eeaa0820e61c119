#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "shared/vxcc/router/server/AnswerTime.h"

namespace {

std::string utcText(std::time_t when) {
  std::tm calendar{};
  gmtime_r(&when, &calendar);
  char buffer[32] = {};
  std::strftime(buffer, sizeof(buffer), "%Y/%m/%dT%H:%M:%SZ", &calendar);
  return buffer;
}

// Run under more than one time zone: the text must not move with the device's zone.
TEST(AnswerTimeTest, WritesNowPlusTheOffsetInUtc) {
  for (const int64_t offset : {int64_t{0}, int64_t{3600}, int64_t{-86400}}) {
    const std::time_t before = std::time(nullptr) + offset;
    std::string text;
    formatAnswerTime(offset, text);
    const std::time_t after = std::time(nullptr) + offset;
    EXPECT_EQ(text.size(), 20u) << text;
    EXPECT_TRUE(text == utcText(before) || text == utcText(after))
        << text << " vs " << utcText(before);
  }
}

}  // namespace
