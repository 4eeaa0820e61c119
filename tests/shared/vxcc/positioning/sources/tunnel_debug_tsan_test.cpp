#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/sources/TunnelPositioner.h"

namespace {

MercatorPosition northOfMonaco(double metres) {
  const vec2<double> mercator = gpsToMercator(7.42, 43.73 + metres / 111195.0);
  return {static_cast<int>(mercator.x), static_cast<int>(mercator.y)};
}

// The debug drawing copies the tunnel candidates and the trail on the GL thread while the
// matcher thread offers, checks, drives and forgets them: each copy is whole, an empty segment
// or a tunnel that can be driven.
TEST(TunnelDebugTsanTest, CandidatesAndTrailAreCopiedWholeWhileTheMatcherDrives) {
  TunnelPositioner tunnel;
  std::atomic<bool> driving{true};
  std::thread drawing([&] {
    while (driving.load()) {
      for (const bool routeMode : {false, true}) {
        SegmentForMatching copy;
        tunnel.getTunnelSegment(copy, routeMode);
        EXPECT_TRUE(copy.segmentIndex == -1 ? copy.points.empty() : copy.points.size() >= 2);
      }
      EXPECT_LE(tunnel.copyTrail().size(), 50u);
    }
  });
  // Heading for the candidates, which lie ahead.
  GpsPosition fix;
  placeAt(fix, 43.73, 7.42);
  fix.course = 0.0;
  fix.speed = 12.0;
  fix.accuracy = 8.0;
  int tunnelsDriven = 0;
  for (int round = 0; round < 200; ++round) {
    SegmentForMatching candidate;
    candidate.tileId = 1;
    candidate.segmentIndex = round;
    candidate.inTunnel = true;
    candidate.forward = true;
    candidate.distance = static_cast<float>(400 - round);
    for (int k = 0; k <= round % 5 + 1; ++k) {
      candidate.points.push_back(northOfMonaco(100.0 + 40.0 * k));
    }
    tunnel.offerCandidate(candidate, round % 2 == 0);
    tunnel.setLastGoodPosition(fix);
    if (round % 3 == 0 && tunnel.enterTunnel(3.6, round % 2 == 0)) {
      ++tunnelsDriven;
      for (int step = 0; step < 60; ++step) {
        tunnel.step();
        takeSourcePosition(tunnel);
      }
      tunnel.exitTunnel();
    }
    if (round % 7 == 0) {
      tunnel.reset();
    }
  }
  driving.store(false);
  drawing.join();
  EXPECT_GT(tunnelsDriven, 0);
}

}  // namespace
