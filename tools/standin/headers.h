#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

// Header fields as name and value; a name may repeat.
using Headers = std::vector<std::pair<std::string, std::string>>;

bool headerNameEquals(std::string_view a, std::string_view b);

// The first value of `name`, compared without regard to case.
std::optional<std::string> findHeader(const Headers& headers, std::string_view name);

}  // namespace standin
