#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSRouteAdvice.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteTrafficUpdate.h"
#include "TSMapsFramework/TSMaps/Common/route/TSViaPointState.h"
#include "platform/ui/toolkit/Image.h"

class TSRoutingService;

// What turn-by-turn navigation reports to the application. Every report does nothing unless
// overridden, and is sent only to a delegate whose respondsTo answers true for it: whether a
// report is implemented also decides what the kit logs, stores and speaks by itself, so an
// override must come with its answer. The first argument is always the shared routing
// service.
class TSNavigationDelegate {
 public:
  enum class Method {
    DidChangeAdviceID,
    DidChangeCurrentStreetName,
    DidChangeNextStreetName,
    DidChangeSecondNextStreet,
    DidChangeDistanceToDestination,
    DidChangeEstimatedTimeToDestination,
    DidChangeCurrentAdviceImage,
    DidChangeCurrentVisualAdviceDistance,
    DidChangeSecondaryAdviceImage,
    DidChangeSecondaryVisualAdviceDistance,
    DidChangeCurrentSpeed,
    DidChangeCurrentSpeedLimit,
    DidChangeCountryCode,
    DidChangeExitNumber,
    DidChangeCurrentAdvice,
    DidChangeNextAdvice,
    DidChangeSecondAdvice,
    DidUpdateViaPointsInformation,
    DidUpdateFilteredAudioAdvices,
    DidUpdateUnfilteredAudioAdvices,
    DidUpdateFilteredAudioInstruction,
    DidUpdateUnfilteredAudioInstruction,
    DidUpdateSpeedWarningWithAudioWarnings,
    DidUpdateSpeedWarningWithInstruction,
    DidReachDestination,
    DidReachViaPoint,
    DidEnterViaPointArea,
    DidExitViaPointArea,
    DidUpdateRouteTraffic,
    DidStartRerouting,
    DidStartFCDTrip,
  };

  virtual ~TSNavigationDelegate() = default;

  virtual bool respondsTo(Method /*method*/) const { return false; }

  virtual void routingServiceDidChangeAdviceID(TSRoutingService&, int /*adviceID*/) {}
  // The street being driven on, the one after the current advice and the one after that.
  virtual void routingServiceDidChangeCurrentStreetName(TSRoutingService&,
                                                        const std::string& /*name*/,
                                                        int /*streetType*/,
                                                        const std::string& /*countryCode*/) {}
  virtual void routingServiceDidChangeNextStreetName(TSRoutingService&, const std::string& /*name*/,
                                                     int /*streetType*/,
                                                     const std::string& /*countryCode*/) {}
  virtual void routingServiceDidChangeSecondNextStreet(TSRoutingService&,
                                                       const std::string& /*name*/,
                                                       int /*streetType*/,
                                                       const std::string& /*countryCode*/) {}
  // Metres, with the text to show for them.
  virtual void routingServiceDidChangeDistanceToDestination(
      TSRoutingService&, int /*metres*/, const std::string& /*formattedDistance*/) {}
  virtual void routingServiceDidChangeEstimatedTimeToDestination(TSRoutingService&,
                                                                 int /*seconds*/) {}
  virtual void routingServiceDidChangeCurrentAdviceImage(
      TSRoutingService&, const std::shared_ptr<const platform::Image>& /*image*/,
      bool /*lastAdvice*/) {}
  virtual void routingServiceDidChangeCurrentVisualAdviceDistance(
      TSRoutingService&, int /*metres*/, const std::string& /*formattedDistance*/) {}
  // The image is null when the secondary advice picture went away.
  virtual void routingServiceDidChangeSecondaryAdviceImage(
      TSRoutingService&, const std::shared_ptr<const platform::Image>& /*image*/,
      bool /*lastAdvice*/) {}
  virtual void routingServiceDidChangeSecondaryVisualAdviceDistance(
      TSRoutingService&, int /*metres*/, const std::string& /*formattedDistance*/) {}
  virtual void routingServiceDidChangeCurrentSpeed(TSRoutingService&, double /*speed*/) {}
  virtual void routingServiceDidChangeCurrentSpeedLimit(TSRoutingService&, double /*limit*/) {}
  virtual void routingServiceDidChangeCountryCode(TSRoutingService&,
                                                  const std::string& /*countryCode*/) {}
  virtual void routingServiceDidChangeExitNumber(TSRoutingService&,
                                                 const std::string& /*exitNumber*/) {}

  // The current, next and second advice; made on the navigation queue.
  virtual void routingServiceDidChangeCurrentAdvice(
      TSRoutingService&, const std::shared_ptr<TSRouteAdvice>& /*advice*/, bool /*isLastAdvice*/) {}
  virtual void routingServiceDidChangeNextAdvice(TSRoutingService&,
                                                 const std::shared_ptr<TSRouteAdvice>& /*advice*/,
                                                 bool /*isLastAdvice*/) {}
  virtual void routingServiceDidChangeSecondAdvice(TSRoutingService&,
                                                   const std::shared_ptr<TSRouteAdvice>& /*advice*/,
                                                   bool /*isLastAdvice*/) {}
  virtual void routingServiceDidUpdateViaPointsInformation(
      TSRoutingService&, const std::vector<std::shared_ptr<TSViaPointState>>& /*states*/) {}

  // Spoken advice as sound-file names.
  virtual void routingServiceDidUpdateFilteredAudioAdvices(
      TSRoutingService&, const std::vector<std::string>& /*fileNames*/) {}
  virtual void routingServiceDidUpdateUnfilteredAudioAdvices(
      TSRoutingService&, const std::vector<std::string>& /*fileNames*/, int /*distance*/) {}
  // Spoken advice as text in the advisor's language (TSTTSLanguage); answering true lets the
  // kit speak it.
  virtual bool routingServiceDidUpdateFilteredAudioInstruction(TSRoutingService&,
                                                               const std::string& /*instruction*/,
                                                               int /*language*/) {
    return false;
  }
  virtual bool routingServiceDidUpdateUnfilteredAudioInstruction(TSRoutingService&,
                                                                 const std::string& /*instruction*/,
                                                                 int /*distance*/,
                                                                 int /*language*/) {
    return false;
  }

  // Speed warnings: the sound files (absent when there are none) or the text to speak.
  virtual void routingServiceDidUpdateSpeedWarningWithAudioWarnings(
      TSRoutingService&, bool /*status*/,
      const std::optional<std::vector<std::string>>& /*audioWarnings*/, bool /*insideCity*/) {}
  virtual void routingServiceDidUpdateSpeedWarningWithInstruction(
      TSRoutingService&, bool /*status*/, const std::string& /*instruction*/, bool /*insideCity*/) {
  }

  virtual void routingServiceDidReachDestination(TSRoutingService&) {}
  virtual void routingServiceDidReachViaPointWithIndex(TSRoutingService&, int /*index*/) {}
  virtual void routingServiceDidEnterViaPointArea(TSRoutingService&, int /*index*/) {}
  virtual void routingServiceDidExitViaPointArea(TSRoutingService&, int /*index*/) {}
  virtual void routingServiceDidUpdateRouteTraffic(
      TSRoutingService&, const std::shared_ptr<TSRouteTrafficUpdate>& /*update*/) {}

  // The engine started computing a new route for a driver who left the route; on the main
  // queue.
  virtual void routingServiceDidStartRerouting(TSRoutingService&) {}
  // A floating-car-data trip began; on the engine thread that started it.
  virtual void routingServiceDidStartFCDTrip(TSRoutingService&, const std::string& /*tripID*/) {}
};
