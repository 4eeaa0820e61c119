/*
 * Builds route-advice objects for the current, next and second advice from one route report and
 * tells the delegate about each one that changed, all on the navigation queue. A last-advice mark
 * forces all three out. The mark comes from the destination advice types and from the report's
 * signpost flag compared with the stored last-advice value. The current and next objects share one
 * builder and point at fixed picture files in the documents folder; the second object carries only
 * a country and a street type.
 */
#include <filesystem>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Routing/TSNavigationStatusUpdater.h"
#include "TSMapsFramework/TSMaps/Routing/TSRouteState.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "TSMapsFramework/TSMaps/Routing/TSVisualAdviceImage.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/text/UnicodeText.h"
#include "shared/vxcc/advice/config/AdviceType.h"

// The current, next and second advice as advice objects, told on the navigation queue.

using Method = TSNavigationDelegate::Method;

namespace {

// The kit's direction of an advice: roundabouts and U-turns have directions of their own.
int streetDirection(const VXAdviceInfoExport& advice) {
  // Roundabouts yield 11 and U-turns 7, whatever the engine's direction says; every other type
  // keeps advice.direction.
  if (advice.type == kAdviceRoundabout) {
    return 11;
  }
  if (advice.type == kAdviceUTurn) {
    return 7;
  }
  return advice.direction;
}

// The fields the current and next advice objects share: the advice's ID, direction,
// instruction and junction, the street type after it and the picture file it is drawn into
// on request.
std::shared_ptr<TSRouteAdvice> adviceObject(const VXAdviceInfoExport& advice, int streetType,
                                            const std::filesystem::path& pictureFile,
                                            const std::string& countryCode) {
  auto object = TSRouteAdvice::routeAdvice();
  object->setAdviceID(advice.maneuverIndex);
  object->setStreetType(streetType);
  object->setVisualAdviceFile(pictureFile.string());
  object->setCountryCode(countryCode);
  // A crossing descriptor is set only when the advice has a picture file.
  if (!advice.visualAdviceFile.empty()) {
    object->setCrossingDescriptor(TSUtils::tsCrossingDescriptorFrom(advice.crossingDescriptor));
  }
  object->setStreetDirection(streetDirection(advice));
  object->setAdviceInstruction(platform::withValidUtf8(advice.audioText));
  return object;
}

}  // namespace

void TSNavigationStatusUpdater::updateVisualAdviceImagesWithRouteState(const VXRouteState& state,
                                                                       TSRouteState& last) {
  const VXAdviceInfoExport& current = state.currentAdvice;
  const VXAdviceInfoExport& next = state.nextAdvice;

  // The mark is true when the current advice is a destination type, or when the report's signpost
  // flag differs from the stored last-advice value, which is then updated. Example: stored false
  // with signpost true gives true and stores true; the next report with signpost true finds the
  // two equal and gives false.
  bool lastAdviceMark = true;
  if (isLastAdviceType(current.type)) {
    last.setIsLastAdvice(true);
  } else if (last.isLastAdvice() == state.adviceSignpost) {
    lastAdviceMark = false;
  } else {
    last.setIsLastAdvice(state.adviceSignpost);
  }

  // An empty picture path never counts as a change.
  const bool currentPathChanged =
      !current.visualAdviceFile.empty() &&
      differsFrom(last.currentVisualAdvicePath(), current.visualAdviceFile);
  const bool secondaryPathChanged =
      !next.visualAdviceFile.empty() &&
      differsFrom(last.secondaryVisualAdvicePath(), next.visualAdviceFile);

  // The country is stored as soon as it changes, so the next report compares against the new code.
  // An empty code neither changes nor gets stored.
  const std::string countryCode = platform::withValidUtf8(state.countryCode);
  const bool countryChanged = !countryCode.empty() && differsFrom(last.countryCode(), countryCode);
  if (countryChanged) {
    last.setCountryCode(countryCode);
  }

  const std::filesystem::path& documents = platform::AppFolders::standard().documents();
  TSRoutingService& service = *TSRoutingService::sharedInstance();

  // Any one of four triggers sends the current advice: the mark, a new picture path, a new
  // country, or a maneuver road type that differs from the stored one.
  if (lastAdviceMark || currentPathChanged || countryChanged ||
      last.currentStreetType() != current.maneuverRoadType) {
    if (const std::shared_ptr<TSNavigationDelegate> receiver =
            delegateAnswering(Method::DidChangeCurrentAdvice)) {
      std::shared_ptr<TSRouteAdvice> advice = adviceObject(
          current, current.maneuverRoadType, documents / kFirstVisualAdviceFileName, countryCode);
      advice->setDestinationSide(lastAdviceMark ? current.onRight : -1);
      receiver->routingServiceDidChangeCurrentAdvice(service, advice, lastAdviceMark);
    }
  }

  if (lastAdviceMark || secondaryPathChanged || countryChanged ||
      last.nextStreetType() != current.nextRoadType) {
    if (const std::shared_ptr<TSNavigationDelegate> receiver =
            delegateAnswering(Method::DidChangeNextAdvice)) {
      // The next advice speaks its own sentence, not the current one's.
      const std::shared_ptr<TSRouteAdvice> advice = adviceObject(
          next, current.nextRoadType, documents / kSecondVisualAdviceFileName, countryCode);
      receiver->routingServiceDidChangeNextAdvice(service, advice, lastAdviceMark);
    }
  }

  // The second advice ignores picture paths; only a new country, the mark or a changed next road
  // type sends it.
  if (countryChanged || lastAdviceMark || last.secondStreetType() != next.nextRoadType) {
    if (const std::shared_ptr<TSNavigationDelegate> receiver =
            delegateAnswering(Method::DidChangeSecondAdvice)) {
      auto advice = TSRouteAdvice::routeAdvice();
      advice->setCountryCode(countryCode);
      advice->setStreetType(next.nextRoadType);
      receiver->routingServiceDidChangeSecondAdvice(service, advice, lastAdviceMark);
    }
  }
}
