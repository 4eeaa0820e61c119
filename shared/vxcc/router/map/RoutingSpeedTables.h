#pragma once

#include <array>
#include <cstdint>

// The sixteen speed categories of the routing segments (word 5) and the process-wide tables
// the route solver's costs take from them: category 0 is no speed, 1-15 run from 10 to
// 130 km/h, the reference speed.
struct RoutingSpeedTables {
  static constexpr int kCategoryCount = 16;
  static constexpr double kReferenceSpeedKmh = 130.0;
  static constexpr std::array<int, kCategoryCount> kCategorySpeedKmh = {
      0, 10, 20, 25, 30, 35, 40, 45, 50, 55, 60, 70, 85, 100, 115, 130};

  // 130 / speed; 0 for category 0.
  std::array<double, kCategoryCount> categoryCostFactor{};
  // 0.8 × categoryCostFactor.
  std::array<double, kCategoryCount> categoryCostFactorFast{};
  // 2.88 / speed (0.8 × 3.6 / speed); 0 for category 0.
  std::array<double, kCategoryCount> categorySecondsPerUnit{};

  static const RoutingSpeedTables& instance();

  // The category of a 5-bit speed field f (speed 5 × f km/h).
  static uint32_t categoryOfSpeedField(uint32_t field);
  // The four category nibbles (bits 16-31 of word 5) of a road tile's speed word: its 5-bit
  // speeds at bits 0, 5, 16 and 21; the first two count only when any of bits 11-15 is set,
  // the last two only when any of bits 27-31 is.
  static uint32_t categoryNibbles(uint32_t speedWord);
};
