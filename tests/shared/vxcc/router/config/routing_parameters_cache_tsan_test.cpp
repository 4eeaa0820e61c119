/*
 * Runs four threads that each take the process-wide routing parameters cache, point it at one
 * scratch folder and ask it, for 50 rounds, for car fastest, pedestrian and mode 99. It then
 * checks that every thread got identical instances in identical order.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "shared/vxcc/router/config/RoutingParametersCache.h"
#include "shared/vxcc/router/vocabulary/SRouteProfile.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

using Parameters = std::shared_ptr<const CRoutingParameters>;

// The route manager's solver and the place tracker's ask the one cache from their own
// threads: every thread gets the one instance of a mode, read once.
TEST(RoutingParametersCacheTsanTest, SolversOnTwoThreadsShareOneInstancePerMode) {
  ScratchFolder scratch;
  writeWholeFile(scratch / "tsCarParamsFast.txt", "H:motorway\t1\t130\t130\t130\n");
  writeWholeFile(scratch / "tsPedestrianParams.txt", "H:footway\t3\t5\t5\t5\n");
  constexpr int kThreads = 4;
  // Each thread appends only to its own slot, so the vectors need no lock, and joining the threads
  // orders their writes before the checks.
  std::array<std::vector<Parameters>, kThreads> answers;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&scratch, &answers, t] {
      RoutingParametersCache& cache = RoutingParametersCache::getInstance();
      cache.setFolder(scratch.path());
      for (int round = 0; round < 50; ++round) {
        for (const int32_t mode :
             {int32_t{kRouteModeCarFastest}, int32_t{kRouteModePedestrian}, 99}) {
          Parameters parameters;
          EXPECT_EQ(cache.getParameters(mode, false, parameters), eSUCCESS);
          answers[t].push_back(parameters);
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const auto& answer : answers) {
    // Comparing vectors of shared_ptr compares pointers element by element, so this holds only if
    // each thread's 150 answers name the same objects.
    EXPECT_EQ(answer, answers.front());
  }
  // Index 0 is the first round's car-fastest answer, and its file holds one type line.
  EXPECT_EQ(answers.front()[0]->speeds.size(), 1u);
}

}  // namespace
