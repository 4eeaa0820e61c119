/*
 * Drives advice for the followed route. generate picks the route, takes a Pass of the advisor's
 * values, and calls advise under the route's read lock. advise finds the next maneuver with the
 * crossing analyzer, describes it into current_ and the maneuver after it into next_, measures
 * distances, decides whether the two are said together, and builds the TsAdvice objects. Map texts
 * fetched during the pass are written into the items only after the read lock's scope closes,
 * under the write lock. current_ and next_ persist between calls, so a description and its
 * announced stages carry over from one call to the next.
 */
#include "shared/vxcc/advice/TsAdviceGenerator.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

#include "shared/vxcc/advice/AdviceGeneratorPass.h"
#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/AudioSentence.h"
#include "shared/vxcc/advice/crossings/TsCrossingAnalyzer.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

// The types whose advice is never said together with the maneuver after it.
bool endsTheRoute(int32_t type) {
  return type == kAdviceDestination || type == kAdviceDestinationStreet || type == kAdviceLast ||
         type == kAdviceDestinationRoundabout || type == kAdviceCarryStraight;
}

// An info without a type or a maneuver index yields no advice.
bool describes(const AdviceInfo& info) {
  return info.type != kAdviceNone && info.maneuverIndex != -1;
}

}  // namespace

TsAdviceGenerator::TsAdviceGenerator(TsAdvisor& advisor, bool textToSpeech)
    : advisor_(advisor), textToSpeech_(textToSpeech) {
  for (AdviceInfo* info : {&current_, &next_}) {
    info->clear();
  }
}

TsAdviceGenerator::~TsAdviceGenerator() = default;

void TsAdviceGenerator::reset() {
  current_.clear();
  next_.clear();
}

int32_t TsAdviceGenerator::generate(const AdviceVoice& voice, int32_t fromIndex, bool force,
                                    bool publish, CRoute* route) {
  if (route != nullptr) {
    route_ = route;
  } else {
    std::shared_ptr<CRoute> offered;
    AdviceRouteSource* source = advisor_.routeManager.load();
    // The source's route replaces the held one only when it differs; a failed try keeps the route
    // already held.
    if (source != nullptr && source->tryCurrentRoute(offered) && offered != adviceRoute_) {
      adviceRoute_ = std::move(offered);
    }
    // adviceRoute_ keeps the shared route alive while route_ points at it.
    route_ = adviceRoute_.get();
  }
  if (route_ == nullptr || voice.configuration == nullptr) {
    return 0;
  }
  Pass pass = passOver(voice);
  int32_t result = 0;
  {
    std::shared_lock reading(route_->lock);
    // A listed route (forced and published) is measured from the start of the stretch each
    // advice is listed from: the last fix may lie anywhere, or nowhere near this route.
    const auto& items = route_->items;
    if (force && publish && fromIndex >= 0 && static_cast<std::size_t>(fromIndex) < items.size() &&
        !items[static_cast<std::size_t>(fromIndex)]->points.empty()) {
      pass.position = items[static_cast<std::size_t>(fromIndex)]->points.front();
    }
    result = advise(pass, fromIndex, force, publish);
  }
  // Runs after the read lock is released, and takes the write lock only when some text was
  // actually fetched.
  if (pass.texts.hasFetched()) {
    std::unique_lock writing(route_->lock);
    pass.texts.storeInto();
  }
  return result;
}

TsAdviceGenerator::Pass TsAdviceGenerator::passOver(const AdviceVoice& voice) const {
  // Each advisor value is loaded once, so it stays fixed for the whole pass even if the advisor
  // replaces it meanwhile.
  return Pass{
      voice,
      *route_,
      TurnContext{route_, &voice.configuration->angleIntervals(), advisor_.crossingDistance.load()},
      RouteItemTexts(advisor_.mapTexts.load()),
      MercatorPosition{advisor_.x.load(), advisor_.y.load()},
      advisor_.simplifiedDestination.load()};
}

int32_t TsAdviceGenerator::advise(Pass& pass, int32_t fromIndex, bool force, bool publish) {
  if (crossingAnalyzer_ == nullptr) {
    crossingAnalyzer_ = std::make_shared<TsCrossingAnalyzer>();
  }
  int32_t index = fromIndex;
  int32_t type = findNextManeuver(pass, index);
  bool result = false;
  if (type == kAdviceNone) {
    stage_ = AdviceInfo::kStageBeyond;
  } else {
    // A changed index means a new maneuver. When it is the one already described as next, that
    // description moves over instead of being described again.
    if (index != current_.maneuverIndex) {
      if (index == next_.maneuverIndex) {
        current_.assign(next_);
        next_.clear();
      } else {
        describeManeuver(pass, fromIndex, index, type, current_);
      }
      // Lets announcementStage give the continue announcement once per new maneuver.
      routeGuidancePending_ = true;
    }
    // Distances are refreshed on every call, even for a maneuver described earlier.
    measureDistances(pass, fromIndex, index, current_, false);
    combineWithNext(pass);
    if (describes(next_)) {
      nextAdvice_ = std::make_shared<TsAdvice>(pass.voice, next_, route_);
    }
    if (describes(current_)) {
      currentAdvice_ = std::make_shared<TsAdvice>(pass.voice, current_, route_);
      if (current_.combineMode != 0 && nextAdvice_ != nullptr) {
        // When the next maneuver's advice is final and the current maneuver is already within the
        // next one's near distance, the combined advice is final too.
        if (nextAdvice_->info.isLast && current_.distanceToManeuver < next_.nearDistance) {
          currentAdvice_->info.isLast = true;
        }
        currentAdvice_->appendCombined(pass.voice, next_);
        // The next maneuver's crossing is carried along as the second crossing.
        currentAdvice_->secondVisualAdvice = nextAdvice_->visualAdvice;
      }
    }
    bool isNew = false;
    stage_ = announcementStage(pass, force, isNew);
    result = currentAdvice_ != nullptr && (currentAdvice_->info.isLast || isNew);
  }
  if (currentAdvice_ == nullptr) {
    return 0;
  }
  // The spoken text is published when asked for, or when a new announcement reaches a stage other
  // than the one last stored.
  if (publish || (result && stage_ != current_.lastStage)) {
    current_.lastStage = static_cast<int16_t>(stage_);
    advisor_.lastAdviceText.store(currentAdvice_->audioText);
  }
  return result ? 1 : 0;
}

void TsAdviceGenerator::combineWithNext(Pass& pass) {
  // The search for the following maneuver starts right after the current one.
  int32_t index = current_.maneuverIndex + 1;
  int32_t type = findNextManeuver(pass, index);
  if (type == kAdviceNone) {
    return;
  }
  if (index != next_.maneuverIndex) {
    describeManeuver(pass, current_.maneuverIndex + 1, index, type, next_);
  }
  // Measured as a second advice, from the item after the current maneuver.
  measureDistances(pass, current_.maneuverIndex + 1, index, next_, true);
  current_.combineMode = 0;
  // Nothing is combined for route-ending types, or while the current maneuver is still beyond its
  // middle distance.
  if (endsTheRoute(current_.type) || current_.middleDistance < current_.distanceToManeuver) {
    return;
  }
  // By default first is the next maneuver's near distance and second is one above it, so without
  // configured thresholds mode 1 never arises: gap <= first implies gap < second.
  int64_t first = next_.nearDistance;
  int64_t second = first + 1;
  if (const std::optional<CombineThresholds> thresholds =
          combineThresholds(*pass.voice.configuration, pass.route.items,
                            static_cast<std::size_t>(current_.maneuverIndex))) {
    first = thresholds->first;
    second = thresholds->second;
  }
  // The gap is the difference of the two distances to the destination, e.g. 1200 m and 1050 m give
  // 150 m. With thresholds 300 and 100, that gap is within first but over second, so the mode is
  // 1; a gap of at most 100 gives 2, and one over 300 gives 0.
  const int64_t gap =
      int64_t{current_.distanceToDestination} - int64_t{next_.distanceToDestination};
  current_.combineMode = first < gap ? 0 : (second < gap ? 1 : 2);
}

int32_t TsAdviceGenerator::announcementStage(Pass& pass, bool force, bool& isNew) {
  const int32_t distance = current_.distanceToManeuver;
  // Beyond the far distance nothing is announced unless forced.
  if (distance > current_.farDistance) {
    isNew = force;
    if (!force && routeGuidancePending_) {
      // The continue announcement is given only for US English with option flag 1 set. It is given
      // once per maneuver because the pending flag is cleared afterwards.
      if (pass.voice.englishUS && advisor_.optionFlags[1].load()) {
        advisor_.announceContinue(pass.voice, current_.nextReference ? *current_.nextReference : "",
                                  distance);
      }
      routeGuidancePending_ = false;
    }
    return AdviceInfo::kStageBeyond;
  }
  const int32_t stage = current_.stageAt(distance);
  const auto slot = static_cast<std::size_t>(stage);
  // Each stage is new once per maneuver, and forcing repeats it.
  isNew = force || !current_.announced[slot];
  current_.announced[slot] = true;
  return stage;
}

int32_t TsAdviceGenerator::findNextManeuver(Pass& pass, int32_t& index) const {
  const auto& items = pass.route.items;
  const int32_t count = static_cast<int32_t>(std::min<std::size_t>(items.size(), INT32_MAX));
  const int32_t current =
      items.empty() || pass.route.currentItem == nullptr
          ? -1
          : static_cast<int32_t>(std::min<uint32_t>(pass.route.currentItem->index, INT32_MAX));
  const int32_t start = index;
  if (index < 0) {
    return kAdviceNone;
  }
  try {
    for (; index < count; ++index) {
      const RouteItem* item = items[static_cast<std::size_t>(index)].get();
      // Items with shortSegment set are skipped, except the start item when it is the route's
      // current item.
      if (item == nullptr || (item->shortSegment != 0 && !(index == start && start == current))) {
        continue;
      }
      // The first item the analyzer gives a type for is the maneuver, and index is left pointing
      // at it.
      const int32_t type = crossingAnalyzer_->analyze(static_cast<std::size_t>(index), pass.turns,
                                                      pass.simplifiedDestination);
      if (type != kAdviceNone) {
        return type;
      }
    }
  } catch (const std::out_of_range&) {
    // A route whose items end before a rule's look-ahead has no maneuver left.
  }
  return kAdviceNone;
}

std::shared_ptr<TsAdvice> TsAdviceGenerator::finalAdvice(const AdviceVoice& voice) {
  if (route_ == nullptr || voice.configuration == nullptr) {
    return nullptr;
  }
  Pass pass = passOver(voice);
  std::shared_ptr<TsAdvice> advice;
  {
    std::shared_lock reading(route_->lock);
    const auto& items = route_->items;
    // Without a current item inside the route, there is nothing to describe from.
    if (items.empty() || route_->currentItem == nullptr ||
        route_->currentItem->index >= items.size()) {
      return nullptr;
    }
    AdviceInfo info;
    info.clear();
    // The final advice describes the route's last item from the current item as carry straight,
    // though describeManeuver may still retype it.
    int32_t type = kAdviceCarryStraight;
    try {
      if (describeManeuver(pass, static_cast<int32_t>(route_->currentItem->index),
                           static_cast<int32_t>(items.size() - 1), type, info)) {
        advice = std::make_shared<TsAdvice>(voice, info, route_);
      }
    } catch (const std::out_of_range&) {
      advice.reset();
    }
  }
  // As in generate, fetched texts are stored only after the read lock is released.
  if (pass.texts.hasFetched()) {
    std::unique_lock writing(route_->lock);
    pass.texts.storeInto();
  }
  return advice;
}
