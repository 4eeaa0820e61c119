#pragma once

#include <string>

// printf into a string, for the kit's description and log texts. The format is always
// a literal; outside texts go in as "%s" arguments.
std::string tsFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
