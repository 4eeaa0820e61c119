#pragma once

#include <string>

// Appends printf-formatted text to `out`, however long the formatted text turns out (a
// "%f" of a huge value runs to hundreds of digits). The format is always a literal.
void appendFormatted(std::string& out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
