/*
 * Drives the advisor's advice. It advances the followed route's generator on each fix, builds a
 * whole-route advice list on request, and steps through or resets that list. Each path takes the
 * advisor mutex while it touches the generator and the list; advance only tries it. Reports
 * gathered under the mutex are sent after it is released. While a list is out, the followed
 * route's generator, advice, index and route id are parked in followedAside_ until resetAdvice
 * restores them. A route change is detected when the route's unique id differs from routeId.
 */
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "shared/vxcc/advice/AdviceReport.h"
#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdviceGenerator.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

// The advice as the new-advice slot takes it; none without a token list.
std::optional<AdviceReport> reportOf(const std::shared_ptr<TsAdvice>& advice, bool flag) {
  // Advice without audio tokens yields no report, so nothing is sent for it.
  if (advice == nullptr || advice->audioAdvice == nullptr) {
    return std::nullopt;
  }
  return AdviceReport{advice->audioAdvice->tokens, flag, advice->audioText};
}

void sendAll(const std::vector<AdviceReport>& reports) {
  for (const AdviceReport& report : reports) {
    sendToNewAdviceSlot(report);
  }
}

// The index of the item the position was matched to; -1 without items or a current item.
int32_t currentItemIndex(const CRoute& route) {
  std::shared_lock read(route.lock);
  // An index above INT32_MAX cannot be returned as int32_t, so it counts as no current item.
  if (route.items.empty() || route.currentItem == nullptr ||
      route.currentItem->index > static_cast<uint32_t>(INT32_MAX)) {
    return -1;
  }
  return static_cast<int32_t>(route.currentItem->index);
}

int32_t uniqueIdOf(const CRoute& route) {
  std::shared_lock read(route.lock);
  return route.uniqueId;
}

}  // namespace

TsAdvisor::Advance TsAdvisor::advance(bool location) {
  // Set before the checks, so the mode changes even when nothing is advanced.
  locationMode = location;
  Advance outcome;
  outcome.current = currentAdvice.load();
  if (!configLoaded || !adviceEnabled) {
    return outcome;
  }
  // When another call holds the mutex, this fix is skipped rather than waited for, and it brings
  // no new reports.
  std::unique_lock guard(mutex, std::try_to_lock);
  if (!guard.owns_lock()) {
    return outcome;
  }
  // A list that is out holds the followed route's advice aside until it is reset; the
  // published advice is the list's meanwhile.
  if (followedAside_) {
    outcome.current = followedAside_->current;
    return outcome;
  }
  outcome.result = advanceGenerator(location);
  outcome.current = currentAdvice.load();
  // The swap hands the gathered reports to the caller and leaves pendingReports empty for the next
  // advance.
  outcome.reports.swap(pendingReports);
  return outcome;
}

int32_t TsAdvisor::advanceGenerator(bool location) {
  const AdviceVoice spoken = voice();
  if (spoken.configuration == nullptr) {
    return 0;
  }
  // One snapshot for the whole advance, so that the generator never advises a route taken
  // after its reset with the maneuvers of the one before. A busy route owner leaves it.
  if (AdviceRouteSource* source = routeManager.load()) {
    // A false return keeps adviceRoute_ as the previous snapshot, so the last route is advised
    // again.
    source->tryCurrentRoute(adviceRoute_);
  }
  if (adviceRoute_ == nullptr) {
    return 0;
  }
  const int32_t snapshotId = uniqueIdOf(*adviceRoute_);
  // A new unique id means a different route, so the generator and the published advice are dropped
  // before anything is generated for it.
  if (snapshotId != routeId) {
    if (generator != nullptr) {
      generator->reset();
    }
    currentAdvice.store(nullptr);
    nextAdvice.store(nullptr);
    routeId = snapshotId;
  }
  if (generator == nullptr) {
    generator = std::make_shared<TsAdviceGenerator>(*this, textToSpeech);
  }
  const int32_t itemIndex = currentItemIndex(*adviceRoute_);
  // A value of -1 covers both no items and no matched item; nothing is generated then.
  if (itemIndex < 0) {
    return 0;
  }
  try {
    const int32_t result =
        generator->generate(spoken, itemIndex, location, false, adviceRoute_.get());
    std::shared_ptr<TsAdvice> current = generator->currentAdvice();
    std::shared_ptr<TsAdvice> next = generator->nextAdvice();
    // With neither a current nor a next maneuver left, the final advice is published instead.
    if (current == nullptr && next == nullptr) {
      current = generator->finalAdvice(spoken);
    }
    currentAdvice.store(current);
    nextAdvice.store(std::move(next));
    if (current != nullptr && current->info.isLast) {
      // Reaching the last advice stops further advances until onRouteAcknowledged enables them
      // again.
      adviceEnabled = false;
      destinationReached = true;
    }
    return result;
  } catch (const std::exception&) {
    return 0;
  }
}

void TsAdvisor::updateAdviceOnRoute(int32_t atX, int32_t atY) {
  x = atX;
  y = atY;
  Advance outcome = advance(false);
  // The current advice is reported only when the generator returns 1, and it is flagged when it is
  // the route's last.
  if (outcome.result == 1) {
    const std::shared_ptr<TsAdvice>& current = outcome.current;
    if (auto report = reportOf(current, current != nullptr && current->info.isLast)) {
      outcome.reports.push_back(std::move(*report));
    }
  }
  sendAll(outcome.reports);
}

int32_t TsAdvisor::updateAdviceAtLocation(int32_t atX, int32_t atY) {
  x = atX;
  y = atY;
  Advance outcome = advance(true);
  // At a location the current advice is added unflagged whatever the result, provided it has
  // tokens.
  if (auto report = reportOf(outcome.current, false)) {
    outcome.reports.push_back(std::move(*report));
  }
  sendAll(outcome.reports);
  return outcome.result;
}

template <typename Sink>
void TsAdvisor::generateWholeRoute(TsAdviceGenerator& listGenerator, CRoute* route, Sink&& sink) {
  const AdviceVoice spoken = voice();
  // Without a configuration there are no words to build advice from.
  if (route == nullptr || spoken.configuration == nullptr) {
    return;
  }
  try {
    int32_t from = 0;
    // Each call starts at item from and yields the next maneuver's advice; the loop stops at any
    // result other than 1.
    while (listGenerator.generate(spoken, from, true, true, route) == 1) {
      const std::shared_ptr<TsAdvice> advice = listGenerator.currentAdvice();
      if (advice == nullptr) {
        break;
      }
      sink(advice);
      // The final advice repeats at its own maneuver: the list ends when it stops advancing.
      const int64_t following = int64_t{advice->info.maneuverIndex} + 1;
      // For example, from 4 with maneuverIndex 3 gives following 4, which ends the list because it
      // makes no progress.
      if (following <= from || following > INT32_MAX) {
        break;
      }
      from = static_cast<int32_t>(following);
    }
  } catch (const std::exception&) {
    // What was generated stays.
  }
}

void TsAdvisor::generateAdviceForRoute(CRoute* route, bool notify) {
  {
    std::lock_guard guard(mutex);
    engineLog(EngineLogModule::Router, "Generate all the advice on route object %p",
              static_cast<void*>(route));
    // The followed route's generator goes on where it was once the list is reset.
    if (generator != nullptr && !followedAside_) {
      followedAside_ = FollowedAdvice{std::move(generator), currentAdvice.load(), nextAdvice.load(),
                                      currentIndex, routeId};
    }
    // After parking, the moved-from generator is null, so a fresh one is made for the list.
    if (generator == nullptr) {
      generator = std::make_shared<TsAdviceGenerator>(*this, textToSpeech);
    }
    adviceListComplete = false;
    generator->reset();
    currentIndex = -1;
    adviceList.clear();
    locationMode = true;
    // Each advice is published as current while it is generated, so after the loop currentAdvice
    // holds the list's last entry until nextAdviceInList runs.
    generateWholeRoute(*generator, route, [this](const std::shared_ptr<TsAdvice>& advice) {
      currentAdvice.store(advice);
      adviceList.push_back(advice);
    });
    adviceListComplete = true;
  }
  // Called after the lock is released because it takes the mutex itself; with currentIndex at -1
  // it publishes the first entry.
  nextAdviceInList(notify);
}

void TsAdvisor::resetAdvice() {
  std::lock_guard guard(mutex);
  if (followedAside_) {
    FollowedAdvice followed = std::move(*followedAside_);
    followedAside_.reset();
    generator = std::move(followed.generator);
    currentAdvice.store(std::move(followed.current));
    nextAdvice.store(std::move(followed.next));
    currentIndex = followed.index;
    routeId = followed.routeId;
  } else {
    if (generator != nullptr) {
      generator->reset();
    }
    currentAdvice.store(nullptr);
    nextAdvice.store(nullptr);
    // With routeId at 0, the next advance treats any route whose id is not 0 as new.
    routeId = 0;
  }
  // Swapping with an empty vector frees the list's storage as well, which clear would not do.
  std::vector<std::shared_ptr<TsAdvice>>().swap(adviceList);
}

void TsAdvisor::createPoiAdvice(CRoute* route, std::vector<std::shared_ptr<TsAdvice>>& advice) {
  std::lock_guard guard(mutex);
  // A local generator leaves the advisor's generator, published advice and list untouched; the
  // advice goes only to the caller's vector.
  TsAdviceGenerator placeGenerator(*this, textToSpeech);
  adviceListComplete = false;
  placeGenerator.reset();
  generateWholeRoute(placeGenerator, route,
                     [&advice](const std::shared_ptr<TsAdvice>& each) { advice.push_back(each); });
  adviceListComplete = true;
}

void TsAdvisor::nextAdviceInList(bool send) {
  std::optional<AdviceReport> report;
  {
    std::lock_guard guard(mutex);
    if (adviceList.empty()) {
      return;
    }
    const auto size = static_cast<int64_t>(adviceList.size());
    // The index stops at size. For example, with size 3 and currentIndex 2 the index becomes 3,
    // current and next both become null, and they stay null on later calls.
    const int64_t index = std::min<int64_t>(int64_t{currentIndex} + 1, size);
    currentIndex = static_cast<int32_t>(index);
    currentAdvice.store(index < size ? adviceList[index] : nullptr);
    nextAdvice.store(index + 1 < size ? adviceList[index + 1] : nullptr);
    if (send) {
      // The report is built under the lock but sent only after the lock is released.
      report = reportOf(currentAdvice.load(), false);
    }
  }
  if (report) {
    sendToNewAdviceSlot(*report);
  }
}

void TsAdvisor::onRouteAcknowledged() {
  adviceEnabled = true;
  destinationReached = false;
}
