// The tag rules of the routing records: restriction kinds and vehicles, car barriers.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tools/mapc/compile/RoutingTags.h"

namespace {

using mapc::OsmTags;

// Wraps key-value pairs into the OsmTags that the functions under test take.
OsmTags tagsOf(std::vector<std::pair<std::string, std::string>> entries) {
  return OsmTags{std::move(entries)};
}

TEST(RoutingTagsTest, RestrictionKeysGiveOneKindBytePerKindLessTheExceptedVehicles) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> tags;
    // The expected kind bytes, one per record. The list is empty when the restriction is dropped.
    std::vector<uint8_t> kindBytes;
    // The expected drop reason, which is an empty string when the restriction is kept.
    const char* dropReason;
  };
  // A "bicycle" entry in except removes what restriction:bicycle adds, so that case gives the same
  // single byte as a plain no_left_turn. An except naming only motorcar drops the whole record.
  const Case cases[] = {
      {{{"restriction", "no_left_turn"}}, {0x0A}, ""},
      {{{"restriction", "only_straight_on"}}, {0x09}, ""},
      {{{"restriction:motor_vehicle", "no_right_turn"}}, {0x0A}, ""},
      {{{"restriction:bicycle", "no_right_turn"}}, {0x12}, ""},
      {{{"restriction:foot", "no_entry"}}, {0x22}, ""},
      // Two keys of one kind share a record; kinds of their own get one each.
      {{{"restriction", "no_left_turn"}, {"restriction:bicycle", "no_left_turn"}}, {0x1A}, ""},
      {{{"restriction", "only_left_turn"}, {"restriction:bicycle", "no_u_turn"}}, {0x09, 0x12}, ""},
      {{{"restriction", "no_left_turn"},
        {"restriction:bicycle", "no_left_turn"},
        {"except", "psv; bicycle"}},
       {0x0A},
       ""},
      {{{"restriction", "no_left_turn"}, {"except", "motorcar"}},
       {},
       "restrictions that bind no routed vehicle"},
      {{{"restriction:conditional", "no_left_turn @ (Mo-Fr)"}},
       {},
       "restrictions with only a conditional"},
      {{{"restriction", "give_way"}}, {}, "restrictions of no turn kind"},
      {{}, {}, "restrictions without a restriction"},
  };
  // The cases are looped by index so that a failure names its case.
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A fresh string for each case keeps one case's reason from carrying into the next.
    std::string dropReason;
    EXPECT_EQ(mapc::restrictionKindBytes(tagsOf(cases[i].tags), dropReason), cases[i].kindBytes)
        << "case " << i;
    EXPECT_EQ(dropReason, cases[i].dropReason) << "case " << i;
  }
}

TEST(RoutingTagsTest, ABarrierStopsCarsUnlessItsMostSpecificAccessTagLetsThemThrough) {
  // The second field tells whether cars are stopped. access=no with motorcar=destination lets them
  // through, while access=yes with motor_vehicle=no stops them: the more specific tag decides.
  const std::pair<std::vector<std::pair<std::string, std::string>>, bool> cases[] = {
      {{{"barrier", "bollard"}}, true},
      {{{"barrier", "kissing_gate"}}, true},
      {{{"barrier", "gate"}}, false},  // gates open
      {{{"barrier", "lift_gate"}}, false},
      {{{"barrier", "bollard"}, {"motor_vehicle", "yes"}}, false},
      {{{"barrier", "bollard"}, {"access", "no"}, {"motorcar", "destination"}}, false},
      {{{"barrier", "block"}, {"access", "yes"}, {"motor_vehicle", "no"}}, true},
      {{{"barrier", "chain"}, {"access", "private"}}, true},
  };
  for (const auto& [tags, stops] : cases) {
    // Every case lists the barrier tag first, so the message names the barrier kind.
    EXPECT_EQ(mapc::barrierStopsCars(tagsOf(tags)), stops) << tags.front().second;
  }
}

}  // namespace
