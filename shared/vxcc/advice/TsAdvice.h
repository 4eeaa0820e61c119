#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/PlainTextOfTokens.h"
#include "shared/vxcc/advice/TsAudioAdvice.h"
#include "shared/vxcc/advice/config/AdviceVoice.h"

class CRoute;
class TsVisualAdvice;

// One announced maneuver of a followed route: its description with the texts, tokens,
// crossing and priority derived from it. Held by shared handle; the last holder frees it.
// Only combining the following maneuver and setting its crossing change it once built.
class TsAdvice {
 public:
  // Keeps a copy of the description, sharing its texts, and the route it belongs to, and
  // says it in the voice: the template of its stage gives the tokens and the spoken text,
  // the display template the display text; an '@' in the template marks the route's final
  // advice. The crossing is measured on the route, whose read lock the caller holds; a
  // crossing that cannot be measured is left out. Without a template the advice has no
  // tokens, empty texts, no crossing and priority 0.
  TsAdvice(const AdviceVoice& voice, const AdviceInfo& description, CRoute* adviceRoute);
  // An advice said in no voice: the description and the route only, as route following
  // and the flat interface hold advice handed to them whole.
  TsAdvice(const AdviceInfo& description, CRoute* adviceRoute)
      : info(description), route(adviceRoute) {}
  virtual ~TsAdvice() = default;

  // Announces the following maneuver after this one with the combination template of the
  // two: its tokens follow these, its words the spoken text.
  void appendCombined(const AdviceVoice& voice, const AdviceInfo& following);

  // 100 at the maneuver falling to 0 at 500 m, 0 beyond; 100 once the maneuver is passed.
  static int16_t priorityAt(int32_t distanceToManeuver);

  AdviceInfo info;
  std::shared_ptr<TsVisualAdvice> visualAdvice;
  // The crossing of the following maneuver when it is announced with this one.
  std::shared_ptr<TsVisualAdvice> secondVisualAdvice;
  std::shared_ptr<TsAudioAdvice> audioAdvice;
  int16_t priority = 0;
  std::string audioText;
  std::string displayText;
  // Not owned.
  CRoute* route = nullptr;
};
