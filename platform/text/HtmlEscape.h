#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text with &, <, >, " and ' written as character references, so that it reads as
// the same text inside HTML content and quoted attribute values.
std::string escapeHtml(std::string_view text);

}  // namespace platform
