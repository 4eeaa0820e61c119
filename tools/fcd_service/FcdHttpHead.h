#pragma once

#include <string_view>

#include "tools/standin/headers.h"

namespace standin {

// Reads header lines ("Name: value", separated by "\r\n", without the empty line that
// ends a head) into `fields`; false at a line without a colon.
bool readHeaderFields(std::string_view lines, Headers& fields);

}  // namespace standin
