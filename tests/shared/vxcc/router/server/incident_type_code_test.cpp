/*
 * Checks that incidentTypeCode maps the six single bits 2 to 64 to their codes, and maps every
 * other tested value, combinations included, to 0.
 */
#include <gtest/gtest.h>

#include "shared/vxcc/router/server/IncidentTypeCode.h"

namespace {

TEST(IncidentTypeCodeTest, MapsEachKnownBitAndNothingElse) {
  const struct {
    uint32_t bit;
    int32_t code;
  } cases[] = {{2, 4}, {4, 1}, {8, 2}, {16, 3}, {32, 5}, {64, 6},
               {0, 0}, {1, 0}, {6, 0}, {128, 0}, {0xFFFFFFFF, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(incidentTypeCode(c.bit), c.code) << c.bit;
  }
}

}  // namespace
