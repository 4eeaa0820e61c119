#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The route-profile names requests and request URLs use, each with its route mode; -1 is
// the profile given by its number ("profileCode"). Several names share a mode.

// The first name of the mode in table order; false when no name has it.
bool profileNameOfNumber(int32_t number, std::string& name);
// The mode of the name, matched exactly (case included); false for an unknown name.
bool profileNumberOfName(std::string_view name, int32_t& number);
