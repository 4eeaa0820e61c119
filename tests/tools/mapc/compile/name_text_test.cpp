/*
 * Checks the mapc name cleaner, the multi-language name text builder and the road attribute
 * encoder against fixed tag sets, with expected strings and record bytes written out in full.
 */
#include "tools/mapc/compile/NameText.h"

#include <gtest/gtest.h>

#include "tools/mapc/compile/RoadAttributes.h"

namespace {

// Builds an OsmTags from a brace list of key/value pairs so each case can state its tags inline.
mapc::OsmTags tags(std::initializer_list<std::pair<std::string, std::string>> entries) {
  return mapc::OsmTags{{entries.begin(), entries.end()}};
}

TEST(NameText, CleansSeparatorsControlBytesAndCutsOnACharacterBoundary) {
  EXPECT_EQ(mapc::cleanNameValue("A/B#C$D\tE"), "A-B-C-D E");
  std::string longName(1022, 'x');
  // 1,022 'x' bytes plus the two bytes of 'é' make 1,024 bytes, so cutting at the limit would
  // split the character; the expected result drops 'é' whole and keeps the 1,022 bytes.
  longName += "é";  // two bytes across the 1,023 limit
  EXPECT_EQ(mapc::cleanNameValue(longName), std::string(1022, 'x'));
}

TEST(NameText, WritesElevenFieldsOnlyWhenALanguageDiffersOrNumbersFollow) {
  EXPECT_EQ(mapc::multiNameText(tags({{"name", "Nice"}})), "Nice");
  EXPECT_EQ(mapc::multiNameText(tags({{"name", "Nice"}, {"name:en", "Nice"}})), "Nice");
  // The expected text has eleven slash-separated fields (eight names, two empty fields, a last
  // name), with the number suffix appended after the eleventh field and no separator.
  EXPECT_EQ(mapc::multiNameText(tags({{"name", "Nice"}}), "#340000"),
            "Nice/Nice/Nice/Nice/Nice/Nice/Nice/Nice///Nice#340000");
  EXPECT_EQ(mapc::multiNameText(tags({{"name", "Nizza"}, {"name:ru", "Ницца"}})),
            "Nizza/Nizza/Nizza/Nizza/Nizza/Nizza/Ницца/Nizza///Nizza");
  // With no plain "name" tag the result is empty, even though an English name is given.
  EXPECT_EQ(mapc::multiNameText(tags({{"name:en", "Only English"}})), "");
}

TEST(RoadAttributes, RecordsTheTagsOfAWay) {
  struct Case {
    std::initializer_list<std::pair<std::string, std::string>> tags;
    uint16_t type;
    bool urban;
    uint16_t flags;
    uint8_t speed;
    uint8_t flagByte;
  };
  const Case cases[] = {
      {{{"oneway", "yes"}}, 13, true, 0x0541, 0, 0},
      {{{"maxspeed", "30 mph"}, {"layer", "1"}}, 19, false, 0x8510, 30, 0},
      {{{"maxspeed", "none"}, {"layer", "abc"}, {"toll", "yes"}}, 9, false, 0x0309, 0, 0},
      {{{"maxspeed", "300"}, {"tunnel", "yes"}, {"cycleway", "lane"}}, 21, false, 0x1520, 0, 0x10},
      {{{"junction", "roundabout"}, {"access", "private"}}, 19, false, 0x0403, 0, 0},
      {{{"bicycle", "yes"}}, 29, false, 0x0400, 0, 0},
      {{}, 29, false, 0x0600, 0, 0},
      {{{"oneway:bicycle", "yes"}, {"foot", "no"}}, 4, false, 0x1800, 0, 0},
  };
  for (const Case& c : cases) {
    mapc::RoadContext context;
    context.type = c.type;
    context.urban = c.urban;
    const mapc::RoadAttributes attributes = mapc::roadAttributesOf(tags(c.tags), context);
    SCOPED_TRACE(c.type);
    // Flags are read as little-endian bytes 0 and 1 and the type as bytes 4 and 5; bytes 6 and 7
    // must both be zero.
    EXPECT_EQ(attributes.record[0] | attributes.record[1] << 8, c.flags);
    EXPECT_EQ(attributes.record[2], c.speed);
    EXPECT_EQ(attributes.record[3], c.flagByte);
    EXPECT_EQ(attributes.record[4] | attributes.record[5] << 8, c.type);
    EXPECT_EQ(attributes.record[6] | attributes.record[7], 0);
  }
}

TEST(RoadAttributes, ReversesOnewayMinusOneAndClassifiesBikeAttributes) {
  mapc::RoadContext context;
  context.type = 30;
  const mapc::RoadAttributes steps = mapc::roadAttributesOf(
      tags({{"oneway", "-1"}, {"step_count", "300"}, {"width", "3.5"}, {"surface", "gravel"}}),
      context);
  EXPECT_TRUE(steps.reversed);
  EXPECT_EQ(steps.record[0] & 1, 1);
  EXPECT_EQ(steps.bikeRecord[0] | steps.bikeRecord[1] << 8, 300);
  // The expected byte 2 | 2 << 2 is 10, two 2-bit values packed into the low bits.
  EXPECT_EQ(steps.bikeRecord[2], 2 | 2 << 2);
}

}  // namespace
