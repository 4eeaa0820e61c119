/*
 * The static stop flag ends every pause that TrafficManager::pauseUnlessStopped is in, or starts
 * later, making the pause return false. Before the stop, a pause that runs to its end returns
 * true.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

using namespace std::chrono_literals;

TEST(TrafficManagerTest, StopEndsEveryPauseForGood) {
  EXPECT_EQ(TrafficManager::getInstance(), nullptr);
  // Before the stop, a 1 ms pause runs to its end and returns true.
  EXPECT_TRUE(TrafficManager::pauseUnlessStopped(1ms));
  std::thread pausing([] { EXPECT_FALSE(TrafficManager::pauseUnlessStopped(10min)); });
  // The sleep lets the other thread enter its ten-minute pause first, so the stop most likely
  // interrupts a running pause.
  std::this_thread::sleep_for(20ms);
  TrafficManager::stop();
  pausing.join();
  EXPECT_TRUE(TrafficManager::stopRequested());
  // A pause begun after the stop ends at once.
  EXPECT_FALSE(TrafficManager::pauseUnlessStopped(10min));
}

}  // namespace
