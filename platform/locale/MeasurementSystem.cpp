/*
 * Decides whether metric units apply. A forced answer from tests wins; otherwise the first
 * non-empty of LC_ALL, LC_MEASUREMENT and LANG names a locale, and that locale's installed data
 * are asked. A locale that cannot be loaded falls back to its territory. The forced answer is
 * atomic, so tests may set it on one thread while others read it.
 */
#include "platform/locale/MeasurementSystem.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

// 0: the environment decides; 1: metric; 2: not metric.
std::atomic<int> forcedAnswer{0};

// An empty variable counts as unset, so LANG="" falls through to "C".
const char* measurementLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MEASUREMENT", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      return value;
    }
  }
  return "C";
}

// The territory of "language_TERRITORY.codeset@modifier", or empty.
std::string_view territoryOf(std::string_view name) {
  const auto underscore = name.find('_');
  if (underscore == std::string_view::npos) {
    return {};
  }
  const std::string_view rest = name.substr(underscore + 1);
  // For "en_US.UTF-8" the rest is "US.UTF-8" and the cut at '.' gives "US". "C" has no underscore
  // and yields empty, which the fallback reads as metric.
  return rest.substr(0, rest.find_first_of(".@"));
}

}  // namespace

bool localeNameUsesMetricSystem(std::string_view localeName) {
  const std::string name(localeName);
  // newlocale fails for a name with no installed data, and such a name goes to the territory
  // fallback below.
  if (locale_t locale = newlocale(LC_MEASUREMENT_MASK, name.c_str(), static_cast<locale_t>(0))) {
    // glibc answers 1 for metric and 2 for the United States customary units.
    const char* measurement = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
    const bool metric = measurement == nullptr || measurement[0] != 2;
    freelocale(locale);
    return metric;
  }
  const std::string_view territory = territoryOf(localeName);
  return territory != "US" && territory != "LR" && territory != "MM";
}

bool localeUsesMetricSystem() {
  switch (forcedAnswer.load()) {
    case 1:
      return true;
    case 2:
      return false;
    default:
      return localeNameUsesMetricSystem(measurementLocaleName());
  }
}

void setLocaleUsesMetricSystemForTesting(std::optional<bool> metric) {
  forcedAnswer.store(!metric ? 0 : (*metric ? 1 : 2));
}

}  // namespace platform
