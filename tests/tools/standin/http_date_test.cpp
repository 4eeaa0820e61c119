/*
 * Checks that formatHttpDate writes only the first of the three accepted forms and that
 * parseHttpDate reads each form back to the same time_t. A trailing word, a missing time or an
 * out-of-range day must give an empty optional.
 */
#include "tools/standin/http_date.h"

#include <gtest/gtest.h>

namespace {

constexpr std::time_t kSample = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT

TEST(HttpDate, FormatsPreferredFormAndReadsAllThree) {
  EXPECT_EQ(standin::formatHttpDate(kSample), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(standin::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), kSample);
  EXPECT_EQ(standin::parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), kSample);
  EXPECT_EQ(standin::parseHttpDate("Sun Nov  6 08:49:37 1994"), kSample);
}

TEST(HttpDate, RejectsWhatIsNotADate) {
  for (const char* text : {"", "yesterday", "Sun, 06 Nov 1994 08:49:37 GMT trailing",
                           "Sun, 06 Nov 1994", "Sun, 32 Nov 1994 08:49:37 GMT"}) {
    EXPECT_FALSE(standin::parseHttpDate(text).has_value()) << text;
  }
}

}  // namespace
