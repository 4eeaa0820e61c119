// The advisor along a followed route: the stages it sends as the traveller nears a maneuver,
// the final advice, busy locks, continue sentences, and the advice lists taken meanwhile.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdviceGenerator.h"
#include "tests/shared/vxcc/advice/AdviceUpdatesFixture.h"

namespace {

using Tokens = std::vector<std::vector<std::string>>;

// Drives the fixture's advisor along published routes and checks what it sends to the new-advice
// recorder, what it holds as current advice and what its guarded fields read afterwards. Each test
// loads the configuration, publishes a numbered route, acknowledges it, then moves the traveller
// with routeUpdate or placeBefore and compares the token lists taken from the recorder. take()
// empties the recorder, so every check sees only what the steps since the last take sent. routeId,
// generator and adviceList are read under advisor.mutex, while currentAdvice and nextAdvice are
// read through load() without it. Order matters throughout: which stage an update gives depends on
// the stages earlier updates already gave.
class AdvisorUpdatesTest : public AdviceUpdatesFixture {};

TEST_F(AdvisorUpdatesTest, NothingIsSaidBeforeAConfigurationIsLoaded) {
  // The route is published and acknowledged before any configuration exists, so the empty results
  // below come from the missing configuration rather than from a missing route.
  const std::shared_ptr<CRoute> route = publishRoute(7);
  advisor.onRouteAcknowledged();
  placeBefore(*route, 0, 700);
  EXPECT_EQ(advisor.updateAdviceAtLocation(atX, atY), 0);
  advisor.updateAdviceOnRoute(atX, atY);
  EXPECT_TRUE(NewAdviceRecorder::instance().take().empty());
  EXPECT_EQ(advisor.currentAdvice.load(), nullptr);

  ASSERT_TRUE(loadConfiguration());
  // With the configuration present, clearing the followed item leaves the location update nothing
  // to match, so it still returns 0 and sends nothing.
  manager_->setFollowedItem(nullptr, nullptr);
  EXPECT_EQ(advisor.updateAdviceAtLocation(atX, atY), 0) << "no item matched yet";
  EXPECT_TRUE(NewAdviceRecorder::instance().take().empty());
}

TEST_F(AdvisorUpdatesTest, EachStageIsSentOnceAndThePassedManeuverHandsOverToTheNext) {
  ASSERT_TRUE(loadConfiguration());
  const std::shared_ptr<CRoute> route = publishRoute(7);
  advisor.onRouteAcknowledged();

  // Distances before maneuver 0 walk the stages down: 700 gives the far stage, 650 is still inside
  // it, 350 gives the middle one and 90 the last; at 80 nothing is left to say for this maneuver.
  EXPECT_EQ(routeUpdate(*route, 0, 700), (Tokens{{"turn_far"}}));
  EXPECT_EQ(routeUpdate(*route, 0, 650), Tokens{}) << "stage 0 was given";
  EXPECT_EQ(routeUpdate(*route, 0, 350), (Tokens{{"turn_middle"}}));
  EXPECT_EQ(routeUpdate(*route, 0, 90), (Tokens{{"turn_now"}}));
  EXPECT_EQ(routeUpdate(*route, 0, 80), Tokens{});
  {
    // The generator is only read under the mutex; once the last stage of maneuver 0 is given, it
    // already describes maneuver 1.
    std::lock_guard guard(advisor.mutex);
    ASSERT_NE(advisor.generator, nullptr);
    EXPECT_EQ(advisor.generator->next().maneuverIndex, 1) << "the destination is described ahead";
  }
  const std::shared_ptr<TsAdvice> turn = advisor.currentAdvice.load();
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->info.maneuverIndex, 0);
  EXPECT_FALSE(turn->info.isLast);

  // A location update repeats the current advice, never as the final one.
  placeBefore(*route, 0, 60);
  // The return of 1 together with flag 0 shows a non-final resend of turn_now, not a new stage.
  EXPECT_EQ(advisor.updateAdviceAtLocation(atX, atY), 1);
  const std::vector<SentAdvice> repeated = NewAdviceRecorder::instance().take();
  ASSERT_EQ(repeated.size(), 1u);
  EXPECT_EQ(repeated[0].tokens, std::vector<std::string>{"turn_now"});
  EXPECT_EQ(repeated[0].flag, 0);

  // Past the turn the described destination becomes current with no stage given; being the
  // final advice, it is sent with the flag set and ends the advice of the route.
  placeBefore(*route, 1, 450);
  advisor.updateAdviceOnRoute(atX, atY);
  const std::vector<SentAdvice> finalSent = NewAdviceRecorder::instance().take();
  ASSERT_EQ(finalSent.size(), 1u);
  EXPECT_EQ(finalSent[0].tokens, std::vector<std::string>{"destination_far"})
      << "'@' is never said";
  EXPECT_EQ(finalSent[0].flag, 1);
  const std::shared_ptr<TsAdvice> destination = advisor.currentAdvice.load();
  ASSERT_NE(destination, nullptr);
  EXPECT_EQ(destination->info.maneuverIndex, 1);
  EXPECT_TRUE(destination->info.isLast);
  // Sending the final advice switches advice off and marks the destination reached, which is why
  // the next route update says nothing.
  EXPECT_FALSE(advisor.adviceEnabled);
  EXPECT_TRUE(advisor.destinationReached);

  EXPECT_EQ(routeUpdate(*route, 1, 300), Tokens{});
  placeBefore(*route, 1, 50);
  // Once advice is off the return drops to 0, yet the current advice is still resent without the
  // final flag.
  EXPECT_EQ(advisor.updateAdviceAtLocation(atX, atY), 0) << "until a new route is acknowledged";
  const std::vector<SentAdvice> resent = NewAdviceRecorder::instance().take();
  ASSERT_EQ(resent.size(), 1u) << "a location update still repeats the current advice";
  EXPECT_EQ(resent[0].flag, 0);

  const std::shared_ptr<CRoute> again = publishRoute(8);
  advisor.onRouteAcknowledged();
  // Acknowledging route 8 forgets the given stages, so 700 gives the far stage again.
  EXPECT_EQ(routeUpdate(*again, 0, 700), (Tokens{{"turn_far"}})) << "the new route starts afresh";
  std::lock_guard guard(advisor.mutex);
  EXPECT_EQ(advisor.routeId, 8);
}

TEST_F(AdvisorUpdatesTest, ABusyAdvisorSkipsTheUpdateAndABusyManagerKeepsTheRouteTakenLast) {
  ASSERT_TRUE(loadConfiguration());
  const std::shared_ptr<CRoute> route = publishRoute(7);
  advisor.onRouteAcknowledged();
  // The far stage is spent here, which is why the busy update below resends turn_far instead of
  // the stage that 90 m would give.
  ASSERT_EQ(routeUpdate(*route, 0, 700).size(), 1u);

  // An update while another one holds the advisor answers at once: were it to wait, the
  // join would never return.
  int32_t answer = -1;
  {
    std::lock_guard held(advisor.mutex);
    placeBefore(*route, 0, 90);
    std::thread second([&] { answer = advisor.updateAdviceAtLocation(atX, atY); });
    second.join();
  }
  // 0 is the busy answer; the repeat still reached the recorder while the mutex was held, so
  // resending the current advice does not wait for the advisor's lock.
  EXPECT_EQ(answer, 0);
  const std::vector<SentAdvice> repeated = NewAdviceRecorder::instance().take();
  ASSERT_EQ(repeated.size(), 1u) << "the current advice is repeated all the same";
  EXPECT_EQ(repeated[0].tokens, std::vector<std::string>{"turn_far"});

  // The manager hands a shown route's box over under its mutex: an update meanwhile keeps
  // advising the route it took last.
  std::vector<int32_t> routeIdsSeen;
  // The sink runs inside publishRoute(9) while the manager holds its mutex, and the matcher is
  // joined there, so an update that blocked on the manager would never let the join return.
  manager_->setRouteBoxSink([&](const MercatorBox&) {
    std::thread matcher([&] {
      advisor.updateAdviceOnRoute(atX, atY);
      std::lock_guard guard(advisor.mutex);
      routeIdsSeen.push_back(advisor.routeId);
    });
    matcher.join();
  });
  const std::shared_ptr<CRoute> next = publishRoute(9);
  ASSERT_FALSE(routeIdsSeen.empty()) << "the route was shown";
  // Route 7 is still advised, and since the traveller still stands 90 m before maneuver 0, the
  // update gives its last stage.
  EXPECT_EQ(routeIdsSeen.front(), 7);
  const std::vector<SentAdvice> kept = NewAdviceRecorder::instance().take();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].tokens, std::vector<std::string>{"turn_now"}) << "stage 2 of the route kept";

  manager_->setRouteBoxSink(nullptr);
  // Without the sink, the first update after the publish takes route 9 as its route.
  routeUpdate(*next, 0, 700);
  std::lock_guard guard(advisor.mutex);
  EXPECT_EQ(advisor.routeId, 9);
}

// One language setting, the second option flag and how many continue sentences the update at 1500
// m must give.
struct ContinueCase {
  const char* language;
  bool secondOption;
  std::size_t sentences;
};

TEST_F(AdvisorUpdatesTest, AContinueSentenceIsSaidOncePerManeuverInAmericanEnglishOnly) {
  ASSERT_TRUE(loadConfiguration());
  // en_us counts in any letter case and with '_' or '-', and only with option 1 set; British
  // English, bare English and German give none.
  const ContinueCase cases[] = {
      {"en_us", true, 1}, {"en-US", true, 1}, {"EN-us", true, 1}, {"en_us", false, 0},
      {"en-GB", true, 0}, {"en", true, 0},    {"de", true, 0},
  };
  int32_t id = 20;
  for (const ContinueCase& each : cases) {
    advisor.setLanguage(each.language);
    advisor.optionFlags[1] = each.secondOption;
    // Each case gets a new route id and an acknowledgement, so stages given in the previous case
    // cannot suppress this one's sentence.
    const std::shared_ptr<CRoute> route = publishRoute(++id);
    advisor.onRouteAcknowledged();
    const Tokens first = routeUpdate(*route, 0, 1500);
    // 1400 m is still before the same maneuver, so a second continue sentence here would break the
    // once-per-maneuver rule.
    const Tokens second = routeUpdate(*route, 0, 1400);
    EXPECT_EQ(first.size(), each.sentences) << each.language << " " << each.secondOption;
    if (!first.empty()) {
      ASSERT_FALSE(first[0].empty());
      EXPECT_EQ(first[0][0], "continue_for");
    }
    EXPECT_TRUE(second.empty()) << "once per maneuver: " << each.language;
  }
}

TEST_F(AdvisorUpdatesTest, AListTakenWhileFollowingLeavesTheFollowedAdviceWhereItWas) {
  ASSERT_TRUE(loadConfiguration());
  const std::shared_ptr<CRoute> route = publishRoute(7);
  advisor.onRouteAcknowledged();
  ASSERT_EQ(routeUpdate(*route, 0, 700), (Tokens{{"turn_far"}}));
  ASSERT_EQ(routeUpdate(*route, 0, 390), (Tokens{{"turn_middle"}}));
  const std::shared_ptr<TsAdvice> followed = advisor.currentAdvice.load();

  // With false the list is built without notifying; it takes over currentAdvice and nextAdvice
  // while the followed advice is set aside, as the reset below shows.
  advisor.generateAdviceForRoute(route.get(), false);
  std::vector<std::shared_ptr<TsAdvice>> listed;
  {
    std::lock_guard guard(advisor.mutex);
    listed = advisor.adviceList;
    EXPECT_EQ(advisor.currentIndex, 0);
  }
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]->info.maneuverIndex, 0);
  EXPECT_EQ(listed[1]->info.maneuverIndex, 1);
  EXPECT_TRUE(listed[1]->info.isLast);
  EXPECT_EQ(advisor.currentAdvice.load(), listed[0]) << "the list steps to its first advice";
  EXPECT_EQ(advisor.nextAdvice.load(), listed[1]);
  EXPECT_TRUE(advisor.adviceListComplete);
  EXPECT_TRUE(NewAdviceRecorder::instance().take().empty()) << "listed without notifying";
  EXPECT_EQ(routeUpdate(*route, 0, 350), Tokens{}) << "no update while the list is out";
  placeBefore(*route, 0, 350);
  // While the list is out the location update answers 0, but it resends the followed advice saved
  // before the list, not the list's first entry.
  EXPECT_EQ(advisor.updateAdviceAtLocation(atX, atY), 0);
  const std::vector<SentAdvice> repeated = NewAdviceRecorder::instance().take();
  ASSERT_EQ(repeated.size(), 1u);
  EXPECT_EQ(repeated[0].tokens, followed->audioAdvice->tokens)
      << "the followed advice, not the list's";
  EXPECT_EQ(advisor.currentAdvice.load(), listed[0]);

  // Resetting drops the list and brings back the followed advice together with its given stages,
  // so 340 m stays quiet and 90 m gives the last stage.
  advisor.resetAdvice();
  EXPECT_EQ(advisor.currentAdvice.load(), followed);
  {
    std::lock_guard guard(advisor.mutex);
    EXPECT_TRUE(advisor.adviceList.empty());
  }
  EXPECT_EQ(routeUpdate(*route, 0, 340), Tokens{}) << "stage 1 is not said again";
  EXPECT_EQ(routeUpdate(*route, 0, 90), (Tokens{{"turn_now"}}));
}

TEST_F(AdvisorUpdatesTest, AListOfARouteNotFollowedIsDroppedWhole) {
  ASSERT_TRUE(loadConfiguration());
  const std::shared_ptr<CRoute> route = publishRoute(7);
  // No route was acknowledged here; with true the list notifies its first advice at once, without
  // the final flag.
  advisor.generateAdviceForRoute(route.get(), true);
  const std::vector<SentAdvice> notified = NewAdviceRecorder::instance().take();
  ASSERT_EQ(notified.size(), 1u);
  EXPECT_EQ(notified[0].flag, 0);
  ASSERT_NE(advisor.currentAdvice.load(), nullptr);

  // Each step notifies the advice it moves to; maneuver 1 ends the list, so nextAdvice becomes
  // null.
  advisor.nextAdviceInList(true);
  ASSERT_NE(advisor.currentAdvice.load(), nullptr);
  EXPECT_EQ(advisor.currentAdvice.load()->info.maneuverIndex, 1);
  EXPECT_EQ(advisor.nextAdvice.load(), nullptr);
  EXPECT_EQ(NewAdviceRecorder::instance().take().size(), 1u);
  // Stepping beyond the last entry leaves no current advice and sends nothing.
  advisor.nextAdviceInList(true);
  EXPECT_EQ(advisor.currentAdvice.load(), nullptr) << "past the end";
  EXPECT_TRUE(NewAdviceRecorder::instance().take().empty());

  // With nothing followed to bring back, reset leaves currentAdvice null and routeId 0.
  advisor.resetAdvice();
  EXPECT_EQ(advisor.currentAdvice.load(), nullptr);
  std::lock_guard guard(advisor.mutex);
  EXPECT_TRUE(advisor.adviceList.empty());
  EXPECT_EQ(advisor.routeId, 0);
}

TEST_F(AdvisorUpdatesTest, PlaceAdviceIsTheRoutesListAppendedAndTouchesNothingFollowed) {
  ASSERT_TRUE(loadConfiguration());
  const std::shared_ptr<CRoute> route = publishRoute(7);
  // The route's own list is captured and then reset, as the reference for what createPoiAdvice
  // builds later.
  advisor.generateAdviceForRoute(route.get(), false);
  std::vector<std::shared_ptr<TsAdvice>> listed;
  {
    std::lock_guard guard(advisor.mutex);
    listed = advisor.adviceList;
  }
  advisor.resetAdvice();

  advisor.onRouteAcknowledged();
  ASSERT_EQ(routeUpdate(*route, 0, 700), (Tokens{{"turn_far"}}));
  const std::shared_ptr<TsAdvice> followed = advisor.currentAdvice.load();
  // An entry already in the vector shows that createPoiAdvice appends rather than replaces.
  const auto earlier = std::make_shared<TsAdvice>(AdviceInfo(), nullptr);
  std::vector<std::shared_ptr<TsAdvice>> place{earlier};
  advisor.createPoiAdvice(route.get(), place);

  // Entries match the captured list one for one after the held entry, by maneuver index and
  // tokens.
  ASSERT_EQ(place.size(), listed.size() + 1);
  EXPECT_EQ(place[0], earlier) << "appended after what the caller held";
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(place[i + 1]->info.maneuverIndex, listed[i]->info.maneuverIndex);
    ASSERT_NE(place[i + 1]->audioAdvice, nullptr);
    EXPECT_EQ(place[i + 1]->audioAdvice->tokens, listed[i]->audioAdvice->tokens);
  }
  EXPECT_TRUE(advisor.adviceListComplete);
  EXPECT_EQ(advisor.currentAdvice.load(), followed);
  EXPECT_TRUE(NewAdviceRecorder::instance().take().empty());
  // Building place advice neither notifies nor forgets the followed stages: 650 stays inside the
  // given far stage and 340 still gives the middle one.
  EXPECT_EQ(routeUpdate(*route, 0, 650), Tokens{}) << "the followed stages stay given";
  EXPECT_EQ(routeUpdate(*route, 0, 340), (Tokens{{"turn_middle"}}));

  std::vector<std::shared_ptr<TsAdvice>> none;
  // A null route appends nothing to the vector.
  advisor.createPoiAdvice(nullptr, none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
