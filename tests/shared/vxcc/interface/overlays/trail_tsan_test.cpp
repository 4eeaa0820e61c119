// The trail changed from four threads while the GL thread draws it through the frames.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shared/vxcc/interface/overlays/VXTrailInterface.h"
#include "tests/shared/vxcc/interface/overlays/TrailEngineFixture.h"

namespace {

using TrailTsanTest = TrailEngineFixture;

// Two loggers, a style changer and a clearer all run while 200 frames render; each frame must
// render, and once every thread has joined, a final clear must leave no segments.
TEST_F(TrailTsanTest, LoggingTogglingAndClearingWhileFramesDraw) {
  VX_SetLogTrail(1);
  VX_SetShowTrail(1);
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  // Each logger starts at its own index into the shared walk and shifts x by t * 3.0, so the two
  // streams differ; thread 1, for example, logs walk[1].x + 3.0 first.
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([this, t, &done] {
      std::size_t i = static_cast<std::size_t>(t);
      while (!done.load()) {
        const vec2<double>& p = walk[i % walk.size()];
        trail().logPosition(p.x + t * 3.0, p.y);
        ++i;
      }
    });
  }
  threads.emplace_back([&done] {
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    int round = 0;
    while (!done.load()) {
      // The settings cycle with round: the pedestrian flag is on every third round, the second
      // argument runs 0 to 10, the type alternates 0 and 1, and the last argument runs 1 to 10.
      VX_SetPedestrianTrail(round % 3 == 0 ? 1 : 0, round % 11);
      VX_SetTrailType(round % 2, colour, 1 + round % 10);
      ++round;
    }
  });
  threads.emplace_back([&done] {
    while (!done.load()) {
      VX_ClearTrail();
      std::this_thread::yield();
    }
  });
  for (int frame = 0; frame < 200; ++frame) {
    EXPECT_TRUE(render());
  }
  // done is set only after all frames, so the workers race the whole render loop; joining before
  // the last clear keeps any logger from adding segments after it.
  done.store(true);
  for (std::thread& thread : threads) {
    thread.join();
  }
  VX_ClearTrail();
  EXPECT_TRUE(trail().segments.empty());
}

}  // namespace
