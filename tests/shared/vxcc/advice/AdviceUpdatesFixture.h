#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/advice/VXAdviceCallbacks.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "tests/shared/vxcc/advice/RouteFixture.h"

// What the new-advice slot received, in order, from any thread.
struct SentAdvice {
  std::vector<std::string> tokens;
  int flag = 0;
  std::string text;
};

class NewAdviceRecorder {
 public:
  static NewAdviceRecorder& instance() {
    static NewAdviceRecorder recorder;
    return recorder;
  }
  static void record(const std::vector<std::string>& tokens, int flag, const std::string& text) {
    NewAdviceRecorder& self = instance();
    std::lock_guard guard(self.mutex_);
    self.sent_.push_back(SentAdvice{tokens, flag, text});
  }
  // What was sent since the last take.
  std::vector<SentAdvice> take() {
    std::lock_guard guard(mutex_);
    std::vector<SentAdvice> taken;
    taken.swap(sent_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::vector<SentAdvice> sent_;
};

// A followed route published through a route manager, which the advisor reads as its route
// source: a street east for kApproachMetres, a right turn where the road also goes on ahead
// and to the left, and a street south for kFinalMetres to the destination. The hand-written
// configuration announces every maneuver at 1000, 400 and 100 m, each stage with a token of
// its own ("turn_far", "turn_middle", "turn_now"; "destination_far" ... for the final one).
class AdviceUpdatesFixture : public ::testing::Test {
 public:
  static constexpr int32_t kApproachMetres = 2000;
  static constexpr int32_t kFinalMetres = 500;

  // Mercator units per metre at the fixtures' latitude.
  static double unitsPerMetre() {
    static const double units =
        1000.0 / mercatorDistanceMeters(RouteFixture::at(0, 0), RouteFixture::at(1000, 0));
    return units;
  }
  static int32_t units(double metres) {
    return static_cast<int32_t>(std::lround(metres * unitsPerMetre()));
  }

  // The fixture's route with its own id, finished and not yet published.
  static std::shared_ptr<CRoute> turnRoute(int32_t id) {
    RouteFixture fixture;
    const int32_t east = units(kApproachMetres);
    fixture.item({RouteFixture::at(0, 0), RouteFixture::at(east, 0)});
    RouteItem& turned =
        fixture.item({RouteFixture::at(east, 0), RouteFixture::at(east, units(kFinalMetres))});
    // A crossing: the road goes on ahead and to the left.
    const MercatorPosition crossing = RouteFixture::at(east, 0);
    RouteFixture::allowed(turned, {crossing, RouteFixture::at(east + units(200), 0)});
    RouteFixture::allowed(turned, {crossing, RouteFixture::at(east, -units(200))});
    fixture.finish();
    fixture.route->uniqueId = id;
    fixture.route->setStatus(eSUCCESS);
    fixture.route->source = CRouterOutput::kSourceOnboard;
    return fixture.route;
  }

  // The hand-written sound files of the fixture.
  static std::string configurationFolder() {
    return std::string(YPK_ADVICE_CONFIG_FIXTURES) + "/updates";
  }

 protected:
  void SetUp() override {
    NewAdviceRecorder::instance().take();
    VXCallbackRegistry::instance().set(kSignalNewAdviceSlot, &NewAdviceRecorder::record);
    manager_.reset(RouteManager::createInstance(nullptr, "http://routes.example/", "en", "",
                                                VxRouterInitParameters{}));
    advisor.routeManager = manager_.get();
    advisor.resourcesPath = std::string(YPK_ADVISOR_CONFIGS);
  }

  void TearDown() override {
    VXCallbackRegistry::instance().set(kSignalNewAdviceSlot, VXSignalNewAdviceCallback{nullptr});
    manager_->shutdown();
  }

  bool loadConfiguration() { return advisor.setConfigurationPath(configurationFolder()); }

  // A new route with its own id, published as the manager's current route.
  std::shared_ptr<CRoute> publishRoute(int32_t id) {
    std::shared_ptr<CRoute> route = turnRoute(id);
    manager_->publishRoute(route, SRouteManagerInput());
    return route;
  }

  // The traveller on `item`, `metresBefore` the end of it, matched as route following does.
  void placeBefore(const CRoute& route, std::size_t item, double metresBefore) {
    const std::shared_ptr<RouteItem> matched = route.items.at(item);
    manager_->setFollowedItem(nullptr, matched);
    const MercatorPosition end = matched->points.back();
    const MercatorPosition start = matched->points.front();
    const double length = mercatorDistanceMeters(start, end);
    const double share = metresBefore / length;
    atX = end.x - static_cast<int32_t>(std::lround((end.x - start.x) * share));
    atY = end.y - static_cast<int32_t>(std::lround((end.y - start.y) * share));
  }

  // A route update `metresBefore` the end of `item`; the first tokens sent, one list each.
  std::vector<std::vector<std::string>> routeUpdate(const CRoute& route, std::size_t item,
                                                    double metresBefore) {
    placeBefore(route, item, metresBefore);
    advisor.updateAdviceOnRoute(atX, atY);
    std::vector<std::vector<std::string>> tokens;
    for (const SentAdvice& each : NewAdviceRecorder::instance().take()) {
      tokens.push_back(each.tokens);
    }
    return tokens;
  }

  TsAdvisor advisor;
  int32_t atX = 0;
  int32_t atY = 0;
  std::unique_ptr<RouteManager> manager_;
};
