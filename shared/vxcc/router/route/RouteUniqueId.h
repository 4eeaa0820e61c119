#pragma once

#include <cstdint>
#include <ctime>

// A new route id, from any thread: the current second in the low 20 bits and, above them,
// how many ids this second has already handed out.
int32_t generateRouteUniqueId();
// The same for a given second, sharing the process-wide count.
int32_t generateRouteUniqueId(std::time_t now);
