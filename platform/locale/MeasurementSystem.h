#pragma once

#include <optional>
#include <string_view>

namespace platform {

// Whether the user's locale measures in metric units, from the measurement category
// of the environment (LC_ALL, else LC_MEASUREMENT, else LANG). The locale's own data
// decide when it is installed; otherwise its territory does (the United States,
// Liberia and Myanmar do not use the metric system). "C", "POSIX" and an unset
// environment read as metric. Tests set the answer.
bool localeUsesMetricSystem();

// The rule above for one locale name, such as "en_US.UTF-8".
bool localeNameUsesMetricSystem(std::string_view localeName);

// A fixed answer for tests; nullopt goes back to the environment.
void setLocaleUsesMetricSystemForTesting(std::optional<bool> metric);

}  // namespace platform
