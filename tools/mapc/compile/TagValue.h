#pragma once

#include <cstring>
#include <initializer_list>

namespace mapc {

// Whether an OSM tag's value (null when the tag is absent) is one of `candidates`.
inline bool isOneOf(const char* value, std::initializer_list<const char*> candidates) {
  if (value == nullptr) {
    return false;
  }
  for (const char* candidate : candidates) {
    if (std::strcmp(value, candidate) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace mapc
