#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The direction of a turn as advice names it. The last three codes are no turn: they
// name the special intervals of the angle configuration (the tolerance of a T-shaped
// crossing, a fork and a bend too small to mention).
enum AdviceDirection : int32_t {
  kDirectionNone = -1,
  kDirectionStraightAhead = 0,
  kDirectionSlightRight = 1,
  kDirectionSlightLeft = 2,
  kDirectionLeft = 3,
  kDirectionRight = 4,
  kDirectionHardRight = 5,
  kDirectionHardLeft = 6,
  kDirectionUTurn = 7,
  kDirectionTStreet = 8,
  kDirectionBifurcation = 9,
  kDirectionIgnore = 10,
};

// The words of the codes 0 to 10, as the angle configuration and the sentences write them.
inline constexpr std::array<std::string_view, 11> kDirectionWords{
    "StraightAhead", "SlightRight", "SlightLeft", "Left",        "Right", "HardRight",
    "HardLeft",      "U-Turn",      "T-Street",   "Bifurcation", "ignore"};

// The code of a direction word, its letter case ignored; kDirectionNone for any other text.
int32_t directionFromName(std::string_view word);

// The word a sentence says for a turn (codes 0 to 8); empty for every other code.
std::string_view directionName(int32_t code);
