#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/config/AdviceVoice.h"

class CRoute;
class RouteItem;
class TsAdvice;
class TsAdvisor;
class TsCrossingAnalyzer;

// Turns a route and the position on it into the advice of the next maneuver and of the one
// after it: finds the maneuvers with the crossing analysis, describes them once, measures
// how far ahead they are and decides which announcement stage is due.
//
// Each call takes the route's read lock itself for as long as it reads the items, so the
// caller must not hold it. Texts fetched from the map on first use are stored into the
// items afterwards under a brief write lock, so readers of the route on other threads never
// see them change while they hold the read lock.
class TsAdviceGenerator {
 public:
  // The advisor's position, route source, settings and last advice text are read and
  // written through `advisor`, which outlives the generator. References are spelled into
  // sound-file tokens unless textToSpeech.
  explicit TsAdviceGenerator(TsAdvisor& advisor, bool textToSpeech = false);
  ~TsAdviceGenerator();
  TsAdviceGenerator(const TsAdviceGenerator&) = delete;
  TsAdviceGenerator& operator=(const TsAdviceGenerator&) = delete;

  // Advises from route item fromIndex on. Without `route` the advisor's route source is
  // asked, never waiting: a busy source leaves the route taken last. 1 when a maneuver lies
  // ahead and an announcement stage was newly reached (any stage when forced) or its advice
  // is the route's final one; 0 otherwise, without a route or without advice. With publish,
  // or with a new stage, the advice's spoken text becomes the advisor's lastAdviceText.
  // A listing (forced and published) measures from the start of item fromIndex, not from
  // the last fix.
  // The voice is the configuration and modes the caller's advance or list works on.
  int32_t generate(const AdviceVoice& voice, int32_t fromIndex, bool force, bool publish,
                   CRoute* route);

  std::shared_ptr<TsAdvice> currentAdvice() const { return currentAdvice_; }
  std::shared_ptr<TsAdvice> nextAdvice() const { return nextAdvice_; }
  // The announcement stage of the current advice at the last generate (3 beyond its
  // first announcement distance or when no maneuver lies ahead).
  int32_t stage() const { return stage_; }
  // The handle of the route the advisor's route source gave last, which keeps it alive
  // while it is advised.
  std::shared_ptr<CRoute> adviceRoute() const { return adviceRoute_; }

  // Forgets both maneuvers, for a new route.
  void reset();
  // The destination advice from the route's current item to its last item; none without
  // items, without a current item or on any error.
  std::shared_ptr<TsAdvice> finalAdvice(const AdviceVoice& voice);

  const AdviceInfo& current() const { return current_; }
  const AdviceInfo& next() const { return next_; }

 private:
  // The route's read lock is held by each of these.
  struct Pass;
  // A pass over route_ in the voice; route_ is set.
  Pass passOver(const AdviceVoice& voice) const;
  int32_t findNextManeuver(Pass& pass, int32_t& index) const;
  bool describeManeuver(Pass& pass, int32_t fromIndex, int32_t maneuverIndex, int32_t& type,
                        AdviceInfo& info) const;
  // What the maneuver's type adds to its description: the destination's side, the exit's
  // side, the roundabout's exit number or the turn's direction.
  void describeType(Pass& pass, std::size_t m, int32_t& type, AdviceInfo& info) const;
  // The direction and side of a turn at item m; a turn that measures as a U-turn
  // changes the type.
  void describeTurn(Pass& pass, std::size_t m, int32_t& type, AdviceInfo& info) const;
  void measureDistances(Pass& pass, int32_t fromIndex, int32_t maneuverIndex, AdviceInfo& info,
                        bool second) const;
  int32_t advise(Pass& pass, int32_t fromIndex, bool force, bool publish);
  void combineWithNext(Pass& pass);
  int32_t announcementStage(Pass& pass, bool force, bool& isNew);

  TsAdvisor& advisor_;
  AdviceInfo current_;
  AdviceInfo next_;
  std::shared_ptr<TsCrossingAnalyzer> crossingAnalyzer_;
  std::shared_ptr<TsAdvice> currentAdvice_;
  std::shared_ptr<TsAdvice> nextAdvice_;
  // Keeps the route alive while it is advised.
  std::shared_ptr<CRoute> adviceRoute_;
  CRoute* route_ = nullptr;
  bool routeGuidancePending_ = true;
  bool textToSpeech_ = false;
  int32_t stage_ = AdviceInfo::kStageBeyond;
};
