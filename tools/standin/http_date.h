#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// "Sun, 06 Nov 1994 08:49:37 GMT", the form every HTTP date is sent in.
std::string formatHttpDate(std::time_t time);

// Reads the preferred form and the two obsolete ones peers may still send
// ("Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994"); nothing else.
std::optional<std::time_t> parseHttpDate(std::string_view text);

}  // namespace standin
