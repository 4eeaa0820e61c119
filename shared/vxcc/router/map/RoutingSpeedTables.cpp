/*
 * Builds the process-wide speed tables once and maps a road tile's 5-bit speed fields to the
 * sixteen categories packed in word 5.
 */
#include "shared/vxcc/router/map/RoutingSpeedTables.h"

namespace {

RoutingSpeedTables buildTables() {
  RoutingSpeedTables tables;
  // Category 0 is skipped, so its factors stay 0 and nothing divides by its zero speed.
  for (int category = 1; category < RoutingSpeedTables::kCategoryCount; ++category) {
    const double speed = RoutingSpeedTables::kCategorySpeedKmh[category];
    tables.categoryCostFactor[category] = RoutingSpeedTables::kReferenceSpeedKmh / speed;
    tables.categoryCostFactorFast[category] = 0.8 * tables.categoryCostFactor[category];
    tables.categorySecondsPerUnit[category] = 2.88 / speed;
  }
  return tables;
}

}  // namespace

const RoutingSpeedTables& RoutingSpeedTables::instance() {
  static const RoutingSpeedTables tables = buildTables();
  return tables;
}

uint32_t RoutingSpeedTables::categoryOfSpeedField(uint32_t field) {
  const uint32_t speed = 5 * (field & 0x1F);
  if (speed == 0)
    return 0;
  if (speed <= 10)
    return 1;
  if (speed == 15)
    return 2;
  // Speeds from 20 to 60 in steps of 5 give categories 2 to 10. For example, field 9 is 45 km/h,
  // and (45 − 20) / 5 + 2 = 7.
  if (speed <= 60)
    return (speed - 20) / 5 + 2;
  if (speed <= 75)
    return 11;
  if (speed <= 90)
    return 12;
  if (speed <= 105)
    return 13;
  if (speed <= 120)
    return 14;
  return 15;
}

uint32_t RoutingSpeedTables::categoryNibbles(uint32_t speedWord) {
  uint32_t nibbles = 0;
  // The two pairs count independently: if bits 11-15 are all clear, nibbles 0 and 1 stay zero.
  if ((speedWord & 0xF800u) != 0) {
    nibbles |= categoryOfSpeedField(speedWord);
    nibbles |= categoryOfSpeedField(speedWord >> 5) << 4;
  }
  if ((speedWord & 0xF8000000u) != 0) {
    nibbles |= categoryOfSpeedField(speedWord >> 16) << 8;
    nibbles |= categoryOfSpeedField(speedWord >> 21) << 12;
  }
  return nibbles;
}
