#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/TsAudioAdvice.h"

class CRoute;
class TsVisualAdvice;

// One announced maneuver of a followed route: its description with the texts, tokens,
// crossing and priority derived from it. Held by shared handle; the last holder frees it.
class TsAdvice {
 public:
  // Keeps a copy of the description, sharing its texts, and the route it belongs to.
  // Without a sentence the advice has no tokens, empty texts, no crossing and priority 0.
  TsAdvice(const AdviceInfo& description, CRoute* adviceRoute);
  virtual ~TsAdvice() = default;

  AdviceInfo info;
  std::shared_ptr<TsVisualAdvice> visualAdvice;
  // The crossing of the following maneuver when it is announced with this one.
  std::shared_ptr<TsVisualAdvice> secondVisualAdvice;
  std::shared_ptr<TsAudioAdvice> audioAdvice;
  int16_t priority = 0;
  std::string audioText;
  std::string displayText;
  // Route following shows the advice's signpost from this many metres before it.
  int32_t signpostDistance = 0;
  bool signpost = false;
  // Not owned.
  CRoute* route = nullptr;
};
