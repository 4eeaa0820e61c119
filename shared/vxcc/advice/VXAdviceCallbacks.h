#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The advisor's reports to the interface layer and their callback slots.

// Slot 31: an advice, warning or message to speak: its tokens in playing order, 1 for the
// final advice of a route or a warning (0 otherwise), and its plain text.
using VXSignalNewAdviceCallback = void (*)(const std::vector<std::string>& tokens, int flag,
                                           const std::string& text);
// Slot 32: the speed is above the limit (1) or no longer (0), with the warning's tokens and
// plain text, both empty when nothing is spoken.
using VXSpeedExceededCallback = void (*)(int exceeded, const std::vector<std::string>& tokens,
                                         const std::string& text);

inline constexpr std::size_t kSignalNewAdviceSlot = 31;
inline constexpr std::size_t kSpeedExceededSlot = 32;
