/*
 * Checks that four threads tessellating the same areas at once, all through the process's single
 * Tessellator instance, each get exactly the strips that one serial pass produced first.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/shared/vxcc/style/gl/Tessellation.h"

// The builders of tiles, routes and tracks share the process's tessellator from their own
// threads; each session holds it for one whole polygon.
namespace {

std::vector<std::vector<float>> tessellateAll(const std::vector<MonacoArea>& areas) {
  std::vector<std::vector<float>> strips;
  for (const MonacoArea& area : areas) {
    // Each area is one session with odd winding, and only its triangle strip is kept for
    // comparison.
    strips.push_back(tessellate(Tessellator::instance(), ringsOf(area), Tessellator::kWindingOdd).strip);
  }
  return strips;
}

TEST(TessellatorThreadsTest, ConcurrentSessionsGiveTheSerialOutput) {
  const MonacoShapes shapes = loadMonacoShapes();
  ASSERT_FALSE(shapes.areas.empty()) << "run the monaco_shapes build step";
  std::vector<MonacoArea> areas;
  for (const MonacoArea& area : shapes.areas) {
    // Areas are shifted once, before any pass, so the serial and threaded runs read identical
    // input.
    areas.push_back(relativeToMinimumCorner(area));
  }
  const auto serial = tessellateAll(areas);
  std::vector<std::vector<std::vector<float>>> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    // Each thread assigns only its own slot of results, so no lock is needed, and the joins below
    // make those writes visible before the comparison.
    threads.emplace_back([&areas, &result] { result = tessellateAll(areas); });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (const auto& result : results) {
    ASSERT_EQ(result.size(), serial.size());
    for (std::size_t index = 0; index < serial.size(); ++index) {
      EXPECT_EQ(result[index], serial[index]) << index;
    }
  }
}

}  // namespace
