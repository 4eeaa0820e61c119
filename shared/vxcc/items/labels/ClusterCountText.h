#pragma once

#include <cstdint>
#include <string>

// The text of a cluster's count badge: the number of its visible members while it fits one
// digit of the badge strip, "+" from ten on.
inline std::string clusterCountText(uint32_t visibleMembers) {
  return visibleMembers >= 10 ? std::string("+") : std::to_string(visibleMembers);
}
