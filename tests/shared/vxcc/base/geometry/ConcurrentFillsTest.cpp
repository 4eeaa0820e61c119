/*
 * Checks that the multi-ring span and fill builders give bit-identical output when four threads
 * run them at the same time as when they run alone. `fillAll` appends, for every shape area, first
 * the spans and then the fill into one vector. Each thread repeats this three times into its own
 * slot, and then every slot is compared with the serial result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "shared/vxcc/base/geometry/PolygonSpans.h"
#include "tests/shared/vxcc/base/geometry/MonacoShapes.h"

namespace {

// Everything the multi-ring fills append for all areas, in order.
std::vector<float> fillAll(const std::vector<MonacoArea>& areas) {
  // Both builders append to the same vector, so each area's fill follows its spans.
  std::vector<float> out;
  for (const MonacoArea& area : areas) {
    const int rings = static_cast<int>(area.ringSizes.size());
    multiRingPolygonToSpans(out, area.points.data(), rings, area.ringSizes.data(), 0, nullptr);
    appendMultiRingPolygonFill(out, area.points.data(), rings, area.ringSizes.data(), 64, 1000,
                               -1000, nullptr);
  }
  return out;
}

TEST(ConcurrentFills, ThreadsProduceTheSerialBytes) {
  const MonacoShapes shapes = loadMonacoShapes();
  ASSERT_FALSE(shapes.areas.empty()) << "run the monaco_shapes build step";
  const std::vector<float> serial = fillAll(shapes.areas);
  ASSERT_FALSE(serial.empty());

  constexpr int kThreads = 4;
  std::vector<std::vector<float>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes only `results[t]`, while `shapes` is shared and only read.
    threads.emplace_back([&, t] {
      for (int pass = 0; pass < 3; ++pass) {
        results[t] = fillAll(shapes.areas);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const std::vector<float>& result : results) {
    ASSERT_EQ(result.size(), serial.size());
    // `memcmp` compares raw bytes, so even a sign change on zero would count as a difference.
    EXPECT_EQ(0, std::memcmp(result.data(), serial.data(), serial.size() * sizeof(float)));
  }
}

}  // namespace
