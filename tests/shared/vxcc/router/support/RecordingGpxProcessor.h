#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/vxcc/router/route/IGpxProcessor.h"

// Stands in for the GPX processor: records every track it is given and answers with what
// the test's answer function makes of it (false without one).
class RecordingGpxProcessor : public IGpxProcessor {
 public:
  using Answer = std::function<bool(const std::vector<GpxTripPoint>& points, int32_t routeMode,
                                    GpxTripResult& result)>;
  struct Call {
    std::vector<GpxTripPoint> points;
    int32_t routeMode = 0;
  };

  explicit RecordingGpxProcessor(Answer answer = {});

  bool processTrip(const std::vector<GpxTripPoint>& points, int32_t routeMode,
                   GpxTripResult& result) override;

  std::vector<Call> calls() const;

 private:
  const Answer answer_;
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

// Installs, for its own life, a processor factory that hands out the one processor and
// counts the processors asked for; the factory is removed again at the end.
class ScopedGpxProcessorFactory {
 public:
  explicit ScopedGpxProcessorFactory(std::shared_ptr<RecordingGpxProcessor> processor);
  ~ScopedGpxProcessorFactory();
  ScopedGpxProcessorFactory(const ScopedGpxProcessorFactory&) = delete;
  ScopedGpxProcessorFactory& operator=(const ScopedGpxProcessorFactory&) = delete;

  int made() const;

 private:
  struct Count {
    std::mutex mutex;
    int made = 0;
  };
  std::shared_ptr<Count> count_ = std::make_shared<Count>();
};
