// One route state asked for its first and second pictures from two threads while a third
// writes and reads the values the status updater keeps, under ThreadSanitizer: every
// picture comes back in its own colours and no access races.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "TSMapsFramework/TSMaps/Routing/TSRouteState.h"
#include "tests/TSMapsFramework/TSMaps/Routing/RouteStatePictureFixture.h"

namespace {

constexpr int kPicturesPerThread = 12;

class RouteStatePicturesTsanTest : public RouteStatePictureFixture {};

TEST_F(RouteStatePicturesTsanTest, TwoThreadsGetThePicturesInTheirColours) {
  start();
  // The drawing threads capture this shared pointer by reference and call into the same state
  // object that the loop below keeps writing to.
  auto state = std::make_shared<TSRouteState>();
  state->resetValues();
  state->setFirstCrossingDescriptor(crossing(true));
  // The first picture is drawn from the descriptor made by crossing(true) and the second from
  // crossing(false); the picture test shows that without its own descriptor a picture call returns
  // null.
  state->setSecondCrossingDescriptor(crossing(false));
  const TSVisualAdviceConfiguration firstColours =
      colours({0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1});
  const TSVisualAdviceConfiguration secondColours =
      colours({1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1});

  std::atomic<int> firstInColour{0};
  std::atomic<int> secondInColour{0};
  const auto draw = [&state](bool first, const TSVisualAdviceConfiguration& configuration,
                             std::atomic<int>& inColour) {
    for (int picture = 0; picture < kPicturesPerThread; ++picture) {
      const auto image = first ? state->firstVisualAdviceImageWithColor(configuration)
                               : state->secondVisualAdviceImageWithColor(configuration);
      // A picture counts only when it exists and its top-left pixel is its own configuration's
      // background colour, so a picture drawn in the other thread's colours would not be counted.
      if (image != nullptr && image->pixel(0, 0) == pixelOf(configuration.backgroundColor())) {
        ++inColour;
      }
    }
  };
  // std::thread copies its arguments, so std::cref and std::ref let each thread read its colours
  // in place and add to the counter that the main loop reads.
  std::thread firstThread(draw, true, std::cref(firstColours), std::ref(firstInColour));
  std::thread secondThread(draw, false, std::cref(secondColours), std::ref(secondInColour));
  // The loop writes and reads status values while both threads draw; it ends when the counters
  // reach 24 (2 × 12), or after 100000 rounds, in which case the final checks fail.
  for (int report = 0; firstInColour + secondInColour < 2 * kPicturesPerThread && report < 100000;
       ++report) {
    state->setAdviceID(report);
    state->setCurrentStreetName("Rue Grimaldi " + std::to_string(report));
    state->setCurrentSpeed(report * 0.5);
    EXPECT_EQ(state->adviceID(), report);
    EXPECT_TRUE(state->currentStreetName().has_value());
    (void)state->firstCrossingDescriptor();
  }
  // Both threads are joined before the counts are checked, so every increment has been made by
  // then.
  firstThread.join();
  secondThread.join();
  EXPECT_EQ(firstInColour, kPicturesPerThread);
  EXPECT_EQ(secondInColour, kPicturesPerThread);
}

}  // namespace
