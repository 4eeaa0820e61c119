/*
 * Resets a route state's stored values under its values mutex. It also renders the two junction
 * pictures, each under the state's image lock, to fixed files in the documents folder.
 */
#include "TSMapsFramework/TSMaps/Routing/TSRouteState.h"

#include <limits>

#include "TSMapsFramework/TSMaps/Routing/TSVisualAdviceImage.h"
#include "platform/appfolders/AppFolders.h"

void TSRouteState::resetValues() {
  constexpr double kUnsetDouble = std::numeric_limits<double>::max();
  // The lock is held once for every field, so no other accessor runs in the middle of the reset.
  std::lock_guard guard(valuesMutex_);
  adviceID_ = kUnsetNumber;
  currentSpeedLimit_ = kUnsetDouble;
  currentSpeed_ = kUnsetDouble;
  currentVisualAdviceDistancePercent_ = kUnsetDouble;
  currentStreetType_ = kUnsetNumber;
  nextStreetType_ = kUnsetNumber;
  secondStreetType_ = kUnsetNumber;
  // Set to a dash rather than absent, so the first current street name differs and is told, even
  // when it is empty.
  currentStreetName_ = "-";
  currentVisualAdvicePath_.reset();
  secondaryVisualAdvicePath_.reset();
  audioFilesFiltered_.clear();
  audioFilesUnfiltered_.clear();
  firstCrossingDescriptor_.reset();
  secondCrossingDescriptor_.reset();
  countryCode_.reset();
  exitNumber_.reset();
  currentAdviceInstruction_.reset();
  nextAdviceInstruction_.reset();
}

std::shared_ptr<const platform::Image> TSRouteState::firstVisualAdviceImageWithColor(
    const TSVisualAdviceConfiguration& colors) {
  std::lock_guard guard(imageLock_);
  return tsRenderVisualAdviceImage(
      kFirstVisualAdviceQueueName, firstCrossingDescriptor(),
      platform::AppFolders::standard().documents() / kFirstVisualAdviceFileName, colors);
}

std::shared_ptr<const platform::Image> TSRouteState::secondVisualAdviceImageWithColor(
    const TSVisualAdviceConfiguration& colors) {
  std::lock_guard guard(imageLock_);
  return tsRenderVisualAdviceImage(
      kSecondVisualAdviceQueueName, secondCrossingDescriptor(),
      platform::AppFolders::standard().documents() / kSecondVisualAdviceFileName, colors);
}
