#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tools/mapc/routing/RoutingTable.h"

namespace mapc {

// Legal-speed caps of one country's profile: road type → km/h.
using SpeedCaps = std::map<uint16_t, int>;

// Every file of the router's configuration folder by its path below it: the default speed
// profile and one profile per country of `countryCaps` (the default's speeds capped), the
// parameter file of every route mode and the map's routing switches.
std::map<std::string, std::string> routingFiles(
    const RoutingTable& table, const std::map<std::string, SpeedCaps>& countryCaps);

}  // namespace mapc
