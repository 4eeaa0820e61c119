/*
 * A test navigation delegate in which each override formats its arguments into one line of text
 * and passes it to record. record tags the call with the thread it ran on and appends it under a
 * mutex, so reporters on any thread may call in. Tests read the log with take, which empties it,
 * or with calls and heard, which keep it. leaveOut adds methods to a set that respondsTo checks,
 * and the two audio-instruction callbacks answer with the public speak flags.
 */
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TSMapsFramework/TSMaps/Routing/TSNavigationDelegate.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/MainLoop.h"

// A navigation delegate that writes down every call it gets, as one line of text, with the
// thread it came on. It implements every method unless told otherwise.
class RecordingNavigationDelegate : public TSNavigationDelegate {
 public:
  // The thread record found itself on. Main takes precedence: it is checked before the navigation
  // queue.
  enum class Thread { Main, NavigationQueue, Other };

  // One recorded call: its formatted text, its thread, and the advice or image passed along, left
  // empty for calls that carry neither.
  struct Call {
    std::string text;
    Thread thread = Thread::Other;
    std::shared_ptr<TSRouteAdvice> advice;
    std::shared_ptr<const platform::Image> image;
  };

  // Calls on it count as NavigationQueue.
  std::shared_ptr<platform::DispatchQueue> navigationQueue;
  // The answers to the new advice's text and to the current advice's, which comes with
  // every route state.
  bool speakInstructions = true;
  bool speakEveryInstruction = false;

  // The method is stored under the lock, and respondsTo then answers false for it; leaving out the
  // same method twice changes nothing.
  void leaveOut(Method method) {
    std::lock_guard lock(mutex_);
    missing_.insert(method);
  }

  // The calls so far, which are forgotten.
  std::vector<Call> take() {
    std::lock_guard lock(mutex_);
    // Hands back the log and leaves an empty one in a single step under the lock, so no call is
    // lost or seen twice.
    return std::exchange(calls_, {});
  }
  // Keeps only each call's text, in recording order.
  static std::vector<std::string> texts(const std::vector<Call>& calls) {
    std::vector<std::string> out;
    for (const Call& call : calls) {
      out.push_back(call.text);
    }
    return out;
  }
  std::vector<std::string> takeTexts() { return texts(take()); }
  // Returns a copy, so later calls don't change what the caller holds.
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Whether a call of exactly this text came, keeping the calls.
  bool heard(const std::string& text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& call) { return call.text == text; });
  }

  bool respondsTo(Method method) const override {
    std::lock_guard lock(mutex_);
    return missing_.count(method) == 0;
  }

  void routingServiceDidChangeAdviceID(TSRoutingService&, int id) override {
    record("AdviceID " + std::to_string(id));
  }
  void routingServiceDidChangeCurrentStreetName(TSRoutingService&, const std::string& name,
                                                int type, const std::string& country) override {
    // Street calls record as name|type|country, for example "CurrentStreet Street 4|0|MC".
    record("CurrentStreet " + street(name, type, country));
  }
  void routingServiceDidChangeNextStreetName(TSRoutingService&, const std::string& name, int type,
                                             const std::string& country) override {
    record("NextStreet " + street(name, type, country));
  }
  void routingServiceDidChangeSecondNextStreet(TSRoutingService&, const std::string& name, int type,
                                               const std::string& country) override {
    record("SecondStreet " + street(name, type, country));
  }
  void routingServiceDidChangeDistanceToDestination(TSRoutingService&, int metres,
                                                    const std::string& text) override {
    record("Distance " + std::to_string(metres) + " " + text);
  }
  void routingServiceDidChangeEstimatedTimeToDestination(TSRoutingService&, int seconds) override {
    record("Time " + std::to_string(seconds));
  }
  void routingServiceDidChangeCurrentAdviceImage(
      TSRoutingService&, const std::shared_ptr<const platform::Image>& image, bool last) override {
    // Records only whether an image came, plus " last" when set, for example "CurrentImage none
    // last"; the image itself is kept in the Call.
    record(std::string("CurrentImage ") + (image ? "image" : "none") + (last ? " last" : ""), {},
           image);
  }
  void routingServiceDidChangeCurrentVisualAdviceDistance(TSRoutingService&, int metres,
                                                          const std::string& text) override {
    record("CurrentDistance " + std::to_string(metres) + " " + text);
  }
  void routingServiceDidChangeSecondaryAdviceImage(
      TSRoutingService&, const std::shared_ptr<const platform::Image>& image, bool last) override {
    record(std::string("SecondaryImage ") + (image ? "image" : "none") + (last ? " last" : ""), {},
           image);
  }
  void routingServiceDidChangeSecondaryVisualAdviceDistance(TSRoutingService&, int metres,
                                                            const std::string& text) override {
    record("SecondaryDistance " + std::to_string(metres) + " " + text);
  }
  void routingServiceDidChangeCurrentSpeed(TSRoutingService&, double speed) override {
    // Speeds go through %g, so 12.0 records as "Speed 12" and 12.5 as "Speed 12.5".
    record("Speed " + number(speed));
  }
  void routingServiceDidChangeCurrentSpeedLimit(TSRoutingService&, double limit) override {
    record("SpeedLimit " + number(limit));
  }
  void routingServiceDidChangeCountryCode(TSRoutingService&, const std::string& code) override {
    record("Country " + code);
  }
  void routingServiceDidChangeExitNumber(TSRoutingService&, const std::string& number) override {
    record("Exit " + number);
  }
  void routingServiceDidChangeCurrentAdvice(TSRoutingService&,
                                            const std::shared_ptr<TSRouteAdvice>& advice,
                                            bool last) override {
    record(std::string("CurrentAdvice") + (last ? " last" : ""), advice);
  }
  void routingServiceDidChangeNextAdvice(TSRoutingService&,
                                         const std::shared_ptr<TSRouteAdvice>& advice,
                                         bool last) override {
    record(std::string("NextAdvice") + (last ? " last" : ""), advice);
  }
  void routingServiceDidChangeSecondAdvice(TSRoutingService&,
                                           const std::shared_ptr<TSRouteAdvice>& advice,
                                           bool last) override {
    record(std::string("SecondAdvice") + (last ? " last" : ""), advice);
  }
  void routingServiceDidUpdateViaPointsInformation(
      TSRoutingService&, const std::vector<std::shared_ptr<TSViaPointState>>& states) override {
    record("ViaPoints " + std::to_string(states.size()));
  }
  void routingServiceDidUpdateFilteredAudioAdvices(TSRoutingService&,
                                                   const std::vector<std::string>& names) override {
    record("FilteredAudio " + joined(names));
  }
  void routingServiceDidUpdateUnfilteredAudioAdvices(TSRoutingService&,
                                                     const std::vector<std::string>& names,
                                                     int distance) override {
    record("UnfilteredAudio " + joined(names) + " " + std::to_string(distance));
  }
  bool routingServiceDidUpdateFilteredAudioInstruction(TSRoutingService&, const std::string& text,
                                                       int language) override {
    record("FilteredInstruction " + text + " " + std::to_string(language));
    return speakInstructions;
  }
  bool routingServiceDidUpdateUnfilteredAudioInstruction(TSRoutingService&, const std::string& text,
                                                         int distance, int language) override {
    record("UnfilteredInstruction " + text + " " + std::to_string(distance) + " " +
           std::to_string(language));
    return speakEveryInstruction;
  }
  void routingServiceDidUpdateSpeedWarningWithAudioWarnings(
      TSRoutingService&, bool status, const std::optional<std::vector<std::string>>& names,
      bool insideCity) override {
    // Booleans print as 0 or 1 and absent names print as none, for example "SpeedWarningAudio 1
    // [a,b] 0".
    record("SpeedWarningAudio " + std::to_string(status) + " " +
           (names ? joined(*names) : std::string("none")) + " " + std::to_string(insideCity));
  }
  void routingServiceDidUpdateSpeedWarningWithInstruction(TSRoutingService&, bool status,
                                                          const std::string& text,
                                                          bool insideCity) override {
    record("SpeedWarning " + std::to_string(status) + " " + text + " " +
           std::to_string(insideCity));
  }
  void routingServiceDidReachDestination(TSRoutingService&) override { record("Destination"); }
  void routingServiceDidReachViaPointWithIndex(TSRoutingService&, int index) override {
    record("ViaPointReached " + std::to_string(index));
  }
  void routingServiceDidEnterViaPointArea(TSRoutingService&, int index) override {
    record("ViaPointEntered " + std::to_string(index));
  }
  void routingServiceDidExitViaPointArea(TSRoutingService&, int index) override {
    record("ViaPointExited " + std::to_string(index));
  }
  void routingServiceDidUpdateRouteTraffic(
      TSRoutingService&, const std::shared_ptr<TSRouteTrafficUpdate>& update) override {
    // Records the update's type and the duration of its new route.
    record("Traffic " + std::to_string(update->type()) + " " +
           std::to_string(update->durationOfNewRoute()));
  }

 private:
  static std::string street(const std::string& name, int type, const std::string& country) {
    return name + "|" + std::to_string(type) + "|" + country;
  }
  // %g prints at most six significant digits with no trailing zeros, which fits easily in 64
  // bytes.
  static std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }
  // Joins with commas inside brackets: {"in","5"} gives "[in,5]" and an empty list gives "[]".
  static std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
      out += (out.empty() ? "" : ",") + name;
    }
    return "[" + out + "]";
  }

  void record(std::string text, std::shared_ptr<TSRouteAdvice> advice = {},
              std::shared_ptr<const platform::Image> image = {}) {
    // The thread is worked out before the lock is taken, and navigationQueue is read unlocked, so
    // it must be set before any call arrives.
    Thread thread = Thread::Other;
    if (platform::MainLoop::isMainThread()) {
      thread = Thread::Main;
    } else if (navigationQueue != nullptr && navigationQueue->isCurrent()) {
      thread = Thread::NavigationQueue;
    }
    std::lock_guard lock(mutex_);
    calls_.push_back({std::move(text), thread, std::move(advice), std::move(image)});
  }

  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::set<Method> missing_;
  std::vector<Call> calls_;
};
