#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// A request's keys and their values, decoded; a key given twice keeps its last value.
using RequestParameters = std::unordered_map<std::string, std::string>;

// Empties the table and fills it from the query text (the part after the path's "?"):
// "key=value" pairs joined by "&", "+" a blank, "%XX" a byte. 600, or 611 for a control
// byte or a broken "%" escape, with the pairs read before it kept and the broken pair
// stored as far as it was read.
int32_t parseRequestQuery(std::string_view text, RequestParameters& parameters);
