/*
 * Compares each navigation value from the engine with the one stored in the route state and queues
 * a delegate call when it differs. It then stores the new value on the calling thread. Strings are
 * made valid UTF-8 first, and distances carry display text formatted before queueing. The advice
 * ID, the secondary distance and the via points depart from this: the ID is stored on the main
 * queue after the call, the secondary distance is stored only when told, and via points are told
 * at once. Events that carry no state are queued on every call.
 */
#include <cmath>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Routing/TSNavigationStatusUpdater.h"
#include "TSMapsFramework/TSMaps/Routing/TSRouteState.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "platform/runloop/Dispatch.h"
#include "platform/text/UnicodeText.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"

// The update family: each value is compared with the one last told, the delegate is told
// on the main queue when it differs, and the value is stored on the calling queue.

using Method = TSNavigationDelegate::Method;

namespace {

// Two NaNs are one value, so a speed the engine cannot tell is reported once.
bool differs(double stored, double value) {
  // E.g. stored NaN and new NaN gives false; stored 50 and new NaN gives true, since NaN == NaN is
  // itself false.
  return !(stored == value || (std::isnan(stored) && std::isnan(value)));
}

}  // namespace

bool TSNavigationStatusUpdater::differsFrom(const std::optional<std::string>& stored,
                                            const std::string& value) {
  // An absent stored value always differs, so the first value after a reset is told even when it
  // is empty.
  return !stored.has_value() || *stored != value;
}

std::string TSNavigationStatusUpdater::formattedDistance(int metres) {
  // The text is built in a member buffer and returned as a new string.
  VX_FormatDistanceForDisplay(metres, distanceFormattingBuffer_);
  return distanceFormattingBuffer_;
}

void TSNavigationStatusUpdater::updateCurrentCountryCode(const std::string& engineCode,
                                                         TSRouteState& last) {
  if (engineCode.empty()) {
    return;
  }
  // Stored with the advice objects, which compare it too.
  std::string code = platform::withValidUtf8(engineCode);
  // Compared with the code as last stored; this method never writes it.
  if (delegateAnswering(Method::DidChangeCountryCode) && differsFrom(last.countryCode(), code)) {
    tellOnMainQueue([code](TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidChangeCountryCode(service, code);
    });
  }
}

void TSNavigationStatusUpdater::updateAdviceID(int adviceID,
                                               const std::shared_ptr<TSRouteState>& last) {
  // Without an answering delegate nothing is queued and nothing is stored, so the stored ID keeps
  // its earlier value.
  if (!delegateAnswering(Method::DidChangeAdviceID) || last->adviceID() == adviceID) {
    return;
  }
  // Stored only once told, so that a delegate set later still hears the current ID.
  platform::mainQueue().async([self = shared_from_this(), last, adviceID] {
    // The capture of shared_from_this keeps the updater alive until the block runs on the main
    // queue. The service passed is the shared instance.
    if (const std::shared_ptr<TSNavigationDelegate> receiver = self->delegate()) {
      receiver->routingServiceDidChangeAdviceID(*TSRoutingService::sharedInstance(), adviceID);
      last->setAdviceID(adviceID);
    }
  });
}

void TSNavigationStatusUpdater::updateCurrentStreetName(const std::string& engineName,
                                                        int streetType,
                                                        const std::string& countryCode,
                                                        TSRouteState& last) {
  std::string name = platform::withValidUtf8(engineName);
  if (delegateAnswering(Method::DidChangeCurrentStreetName) &&
      (differsFrom(last.currentStreetName(), name) || last.currentStreetType() != streetType)) {
    tellOnMainQueue([name, streetType, code = platform::withValidUtf8(countryCode)](
                        TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidChangeCurrentStreetName(service, name, streetType, code);
    });
  }
  // Stored even when no delegate answers, so a delegate set later hears only the next change.
  last.setCurrentStreetName(std::move(name));
  last.setCurrentStreetType(streetType);
}

void TSNavigationStatusUpdater::updateNextStreetName(const std::string& engineName, int streetType,
                                                     const std::string& countryCode,
                                                     TSRouteState& last) {
  std::string name = platform::withValidUtf8(engineName);
  if (delegateAnswering(Method::DidChangeNextStreetName) &&
      (differsFrom(last.nextStreetName(), name) || last.nextStreetType() != streetType)) {
    tellOnMainQueue([name, streetType, code = platform::withValidUtf8(countryCode)](
                        TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidChangeNextStreetName(service, name, streetType, code);
    });
  }
  last.setNextStreetName(std::move(name));
  last.setNextStreetType(streetType);
}

void TSNavigationStatusUpdater::updateSecondNextStreetName(const std::string& engineName,
                                                           int streetType,
                                                           const std::string& countryCode,
                                                           TSRouteState& last) {
  std::string name = platform::withValidUtf8(engineName);
  if (delegateAnswering(Method::DidChangeSecondNextStreet) &&
      (differsFrom(last.secondStreetName(), name) || last.secondStreetType() != streetType)) {
    tellOnMainQueue([name, streetType, code = platform::withValidUtf8(countryCode)](
                        TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidChangeSecondNextStreet(service, name, streetType, code);
    });
  }
  last.setSecondStreetName(std::move(name));
  last.setSecondStreetType(streetType);
}

void TSNavigationStatusUpdater::updateCurrentRemainingDistance(int metres, TSRouteState& last) {
  if (delegateAnswering(Method::DidChangeDistanceToDestination) &&
      last.distanceToDestination() != metres) {
    // The display text is formatted now, on the calling thread, and sent with the metres.
    tellOnMainQueue([metres, text = formattedDistance(metres)](TSNavigationDelegate& receiver,
                                                               TSRoutingService& service) {
      receiver.routingServiceDidChangeDistanceToDestination(service, metres, text);
    });
  }
  // Stored even when nothing is told, unlike the secondary advice distance.
  last.setDistanceToDestination(metres);
}

void TSNavigationStatusUpdater::updateCurrentEstimatedTime(int seconds, TSRouteState& last) {
  if (delegateAnswering(Method::DidChangeEstimatedTimeToDestination) &&
      last.timeToDestination() != seconds) {
    tellOnMainQueue([seconds](TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidChangeEstimatedTimeToDestination(service, seconds);
    });
  }
  last.setTimeToDestination(seconds);
}

void TSNavigationStatusUpdater::updateCurrentVisualAdviceDistance(int metres, TSRouteState& last) {
  if (delegateAnswering(Method::DidChangeCurrentVisualAdviceDistance) &&
      last.currentVisualAdviceDistance() != metres) {
    tellOnMainQueue([metres, text = formattedDistance(metres)](TSNavigationDelegate& receiver,
                                                               TSRoutingService& service) {
      receiver.routingServiceDidChangeCurrentVisualAdviceDistance(service, metres, text);
    });
  }
  last.setCurrentVisualAdviceDistance(metres);
}

void TSNavigationStatusUpdater::updateSecondaryVisualAdviceDistance(int metres,
                                                                    TSRouteState& last) {
  if (!delegateAnswering(Method::DidChangeSecondaryVisualAdviceDistance) ||
      !hasSecondaryVisualAdvice() || last.secondaryVisualAdviceDistance() == metres) {
    return;
  }
  tellOnMainQueue([metres, text = formattedDistance(metres)](TSNavigationDelegate& receiver,
                                                             TSRoutingService& service) {
    receiver.routingServiceDidChangeSecondaryVisualAdviceDistance(service, metres, text);
  });
  // Stored only after telling, so each value sent differs from the one sent before it.
  last.setSecondaryVisualAdviceDistance(metres);
}

void TSNavigationStatusUpdater::updateCurrentSpeed(double speed, TSRouteState& last) {
  // resetValues sets the stored speed to the largest double, so the first real speed is told.
  if (delegateAnswering(Method::DidChangeCurrentSpeed) && differs(last.currentSpeed(), speed)) {
    tellOnMainQueue([speed](TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidChangeCurrentSpeed(service, speed);
    });
  }
  last.setCurrentSpeed(speed);
}

void TSNavigationStatusUpdater::updateCurrentSpeedLimit(double limit, TSRouteState& last) {
  if (delegateAnswering(Method::DidChangeCurrentSpeedLimit) &&
      differs(last.currentSpeedLimit(), limit)) {
    tellOnMainQueue([limit](TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidChangeCurrentSpeedLimit(service, limit);
    });
  }
  last.setCurrentSpeedLimit(limit);
}

void TSNavigationStatusUpdater::updateExitNumber(const std::string& engineNumber,
                                                 TSRouteState& last) {
  std::string number = platform::withValidUtf8(engineNumber);
  if (delegateAnswering(Method::DidChangeExitNumber) && differsFrom(last.exitNumber(), number)) {
    tellOnMainQueue([number](TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidChangeExitNumber(service, number);
    });
  }
  // An empty exit number is stored as an empty string, not as absent, so a following empty number
  // is not told.
  last.setExitNumber(std::move(number));
}

void TSNavigationStatusUpdater::updateViaPointsInformation(
    const std::vector<VXViaPointInfo>& viaPoints) {
  // An empty list returns before conversion, so the delegate never hears of an empty via-point
  // list.
  if (viaPoints.empty()) {
    return;
  }
  const std::vector<std::shared_ptr<TSViaPointState>> states = TSUtils::viaPointList(viaPoints);
  // Told on the navigation queue itself.
  if (const std::shared_ptr<TSNavigationDelegate> receiver =
          delegateAnswering(Method::DidUpdateViaPointsInformation)) {
    // The receiver returned by the check is called directly, with the shared service instance.
    receiver->routingServiceDidUpdateViaPointsInformation(*TSRoutingService::sharedInstance(),
                                                          states);
  }
}

// ---- Events told as they come, on the main queue.

void TSNavigationStatusUpdater::notifyDestinationReached() {
  // No value is stored, so each call queues the event again.
  if (delegateAnswering(Method::DidReachDestination)) {
    tellOnMainQueue([](TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidReachDestination(service);
    });
  }
}

void TSNavigationStatusUpdater::notifyViaPointReached(int index) {
  if (delegateAnswering(Method::DidReachViaPoint)) {
    tellOnMainQueue([index](TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidReachViaPointWithIndex(service, index);
    });
  }
}

void TSNavigationStatusUpdater::notifyViaPointAreaEntered(int index) {
  if (delegateAnswering(Method::DidEnterViaPointArea)) {
    tellOnMainQueue([index](TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidEnterViaPointArea(service, index);
    });
  }
}

void TSNavigationStatusUpdater::notifyViaPointAreaExited(int index) {
  if (delegateAnswering(Method::DidExitViaPointArea)) {
    tellOnMainQueue([index](TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidExitViaPointArea(service, index);
    });
  }
}

void TSNavigationStatusUpdater::updateTrafficData(const VXTrafficUpdateData& data) {
  // The engine data is converted on the calling thread, so the queued blocks capture only the
  // converted update.
  const std::shared_ptr<TSRouteTrafficUpdate> update =
      TSUtils::trafficUpdateDataWithVXTrafficUpdateData(data);
  // Whether the delegate hears it is asked on the main queue, and the call queued once more.
  platform::mainQueue().async([self = shared_from_this(), update] {
    if (self->delegateAnswering(Method::DidUpdateRouteTraffic)) {
      self->tellOnMainQueue([update](TSNavigationDelegate& receiver, TSRoutingService& service) {
        receiver.routingServiceDidUpdateRouteTraffic(service, update);
      });
    }
  });
}
