/*
 * Checks how units are chosen from the locale: localeNameUsesMetricSystem judges one locale name
 * by its territory, and localeUsesMetricSystem reads the name from the environment unless a
 * testing override is set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/locale/MeasurementSystem.h"

namespace platform {
namespace {

TEST(MeasurementSystemTest, TerritoryDecidesMetric) {
  struct Case {
    const char* locale;
    bool metric;
  };
  // The US, LR and MM territories give non-metric whatever the language, encoding or modifier,
  // while C, POSIX, the empty name and an unparsable name fall back to metric.
  for (const Case& testCase :
       {Case{"en_US.UTF-8", false}, Case{"en_US", false}, Case{"es_US.UTF-8@euro", false},
        Case{"en_LR", false}, Case{"my_MM.UTF-8", false}, Case{"en_GB.UTF-8", true},
        Case{"de_DE", true}, Case{"fr_MC.UTF-8", true}, Case{"C", true}, Case{"POSIX", true},
        Case{"C.UTF-8", true}, Case{"", true}, Case{"garbage_", true}}) {
    EXPECT_EQ(localeNameUsesMetricSystem(testCase.locale), testCase.metric) << testCase.locale;
  }
}

// Unsets LC_ALL, LC_MEASUREMENT and LANG for the test, and on destruction restores only those that
// had values, then clears the testing override.
class EnvironmentGuard {
 public:
  EnvironmentGuard() {
    for (const char* name : {"LC_ALL", "LC_MEASUREMENT", "LANG"}) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~EnvironmentGuard() {
    const char* names[] = {"LC_ALL", "LC_MEASUREMENT", "LANG"};
    for (std::size_t i = 0; i < 3; ++i) {
      if (saved_[i]) {
        setenv(names[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(names[i]);
      }
    }
    setLocaleUsesMetricSystemForTesting(std::nullopt);
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST(MeasurementSystemTest, MeasurementCategoryIsReadInPosixOrderAndTestsCanSetIt) {
  EnvironmentGuard guard;
  EXPECT_TRUE(localeUsesMetricSystem());
  setenv("LANG", "en_US.UTF-8", 1);
  // Each setenv below adds a higher-ranked variable: LC_MEASUREMENT outranks LANG, and LC_ALL
  // outranks both.
  EXPECT_FALSE(localeUsesMetricSystem());
  setenv("LC_MEASUREMENT", "de_DE.UTF-8", 1);
  EXPECT_TRUE(localeUsesMetricSystem());
  setenv("LC_ALL", "en_US.UTF-8", 1);
  EXPECT_FALSE(localeUsesMetricSystem());

  setLocaleUsesMetricSystemForTesting(true);
  EXPECT_TRUE(localeUsesMetricSystem());
  // The false override still wins after LC_ALL is removed, even though LC_MEASUREMENT alone would
  // now give metric; setting nullopt brings that result back.
  setLocaleUsesMetricSystemForTesting(false);
  unsetenv("LC_ALL");
  EXPECT_FALSE(localeUsesMetricSystem());
  setLocaleUsesMetricSystemForTesting(std::nullopt);
  EXPECT_TRUE(localeUsesMetricSystem());
}

}  // namespace
}  // namespace platform
