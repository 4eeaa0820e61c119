#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The description of a list of the kit's values in log texts: the elements' descriptions
// in parentheses, "(null)" for an empty element and for a list that is absent. `describe`
// gives an element's description; by default the element's own.
template <typename Value, typename Describe>
std::string tsArrayDescription(const std::vector<std::shared_ptr<Value>>& values,
                               Describe describe) {
  std::string text = "(";
  for (size_t index = 0; index < values.size(); ++index) {
    if (index > 0) {
      text += ", ";
    }
    text += values[index] ? describe(*values[index]) : std::string("(null)");
  }
  return text + ")";
}

template <typename Value, typename Describe>
std::string tsArrayDescription(const std::optional<std::vector<std::shared_ptr<Value>>>& values,
                               Describe describe) {
  return values ? tsArrayDescription(*values, describe) : std::string("(null)");
}

template <typename List>
std::string tsArrayDescription(const List& values) {
  return tsArrayDescription(values, [](const auto& value) { return value.description(); });
}
