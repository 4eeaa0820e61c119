#pragma once

#include <cstdint>

// One icon of one place category as the label pass draws it: a single place at its
// anchor, or a cluster of places at the cluster's position with a count badge.
struct IconRecord {
  int32_t x = 0;  // Mercator
  int32_t y = 0;
  uint16_t code = 0;  // place category
  // Members of the cluster minus one; 0 for a single place.
  uint16_t members = 0;
  // Always written as 0 by the grid; the icon layout reads it as the icon's force flag.
  int32_t reserved = 0;
  // The cluster also holds a custom place; never set for a single place.
  bool custom = false;

  friend bool operator==(const IconRecord&, const IconRecord&) = default;
};
