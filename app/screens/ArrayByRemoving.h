#pragma once

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

// A copy of the array without every element equal to the object; the array itself when
// there is no object.
template <typename T>
std::vector<T> arrayByRemovingObject(const std::vector<T>& array, const std::optional<T>& object) {
  if (!object) {
    return array;
  }
  std::vector<T> kept;
  kept.reserve(array.size());
  std::copy_if(array.begin(), array.end(), std::back_inserter(kept),
               [&](const T& element) { return !(element == *object); });
  return kept;
}
