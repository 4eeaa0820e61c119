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

// `text` without the spaces and tabs at either end, as a header value's pieces are read.
std::string_view trimmedSpaces(std::string_view text);

// The first value of `name`, compared without regard to case.
std::optional<std::string> findHeader(const Headers& headers, std::string_view name);

}  // namespace standin
