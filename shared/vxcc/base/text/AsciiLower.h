#pragma once

#include <string>
#include <string_view>

// The text with its ASCII capitals lowered; every other byte stays as it is.
std::string asciiLowered(std::string_view text);
