#pragma once

#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/fcd/FcdSeams.h"
#include "shared/vxcc/fcd/VxFcdSamples.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

// Positions placed by metres north and east of a point in Monaco, on the sphere the privacy
// tests measure on. Latitudes are floats there, so a placement is good to about half a metre.
inline VxFcd::Location placedInMonaco(double north, double east, float time = 0.0f) {
  constexpr double kLatitude = 43.73;
  constexpr double kLongitude = 7.42;
  constexpr double kMetresPerDegree = 6372564.0 * 3.14159265358979323846 / 180.0;
  VxFcd::Location location;
  location.latitude = static_cast<float>(kLatitude + north / kMetresPerDegree);
  location.longitude = static_cast<float>(
      kLongitude +
      east / (kMetresPerDegree * std::cos(kLatitude * 3.14159265358979323846 / 180.0)));
  location.horizontalAccuracy = 5;
  location.time = time;
  return location;
}

// A straight walk from the point, one position a second, each `northStep` metres north of
// the one before (south when negative).
inline std::vector<VxFcd::Location> straightWalk(int count, double northStep,
                                                 float firstTime = 0.0f) {
  std::vector<VxFcd::Location> positions;
  for (int i = 0; i < count; ++i) {
    positions.push_back(placedInMonaco(i * northStep, 0.0, firstTime + static_cast<float>(i)));
  }
  return positions;
}

// Seams whose draws are given in order; the clock stands still.
inline FcdSeams drawingInTurn(std::vector<int> draws) {
  auto pending = std::make_shared<std::deque<int>>(draws.begin(), draws.end());
  return FcdSeams{[] { return int64_t{0}; },
                  [pending](int, int) {
                    const int next = pending->front();
                    pending->pop_front();
                    return next;
                  }};
}

// The "Fcd" log module written to a scratch folder while the object lives.
class FcdLogCapture {
 public:
  FcdLogCapture() {
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setLevelSwitches(true, true, true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Fcd), true);
    log.setLogFolder(folder_.path(), 0);
  }
  ~FcdLogCapture() {
    EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::Fcd), false);
    EngineLog::instance().deleteLogFiles(static_cast<int32_t>(EngineLogModule::Fcd));
  }
  FcdLogCapture(const FcdLogCapture&) = delete;
  FcdLogCapture& operator=(const FcdLogCapture&) = delete;

  std::string text() const { return readWholeFile(folder_ / "Fcd.appLog"); }

 private:
  ScratchFolder folder_;
};
