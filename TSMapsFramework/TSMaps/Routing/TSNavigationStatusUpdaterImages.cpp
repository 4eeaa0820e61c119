/*
 * Loads the engine-written pictures of the current and next advice and tells the delegate of them.
 * Each path is compared with the one stored in the route state. The current picture is told
 * whenever its path changes, and also on the last advice. The secondary picture is told only when
 * it appears or disappears. It also sets the flag that decides whether secondary distances are
 * reported.
 */
#include "TSMapsFramework/TSMaps/Routing/TSNavigationStatusUpdater.h"
#include "TSMapsFramework/TSMaps/Routing/TSRouteState.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "platform/ui/toolkit/Image.h"

// The pictures of the current and next advice, which the engine writes itself; the
// updater only loads them.

using Method = TSNavigationDelegate::Method;

void TSNavigationStatusUpdater::updateCurrentVisualAdviceImage(const std::string& path,
                                                               bool isLastAdvice,
                                                               TSRouteState& last) {
  // An empty path returns before storing, so the stored path stays as it was.
  if (path.empty()) {
    return;
  }
  if (delegateAnswering(Method::DidChangeCurrentAdviceImage) &&
      (isLastAdvice || differsFrom(last.currentVisualAdvicePath(), path))) {
    // If loading fails nothing is told, but the path is still stored below. The same path is then
    // told again only on the last advice.
    if (std::shared_ptr<const platform::Image> image = platform::Image::fromFile(path)) {
      tellOnMainQueue([image = std::move(image), isLastAdvice](TSNavigationDelegate& receiver,
                                                               TSRoutingService& service) {
        receiver.routingServiceDidChangeCurrentAdviceImage(service, image, isLastAdvice);
      });
    }
  }
  last.setCurrentVisualAdvicePath(path);
}

void TSNavigationStatusUpdater::updateSecondaryVisualAdviceImage(const std::string& path,
                                                                 bool isLastAdvice,
                                                                 TSRouteState& last) {
  const std::optional<std::string> stored = last.secondaryVisualAdvicePath();
  const bool pathDiffers = differsFrom(stored, path);
  if (path.empty()) {
    hasSecondaryVisualAdvice_.store(false);
  } else if (pathDiffers) {
    hasSecondaryVisualAdvice_.store(true);
  }
  // Told only when the picture comes or goes, not when one path replaces another.
  const bool storedEmpty = !stored.has_value() || stored->empty();
  // E.g. stored "b.png" and new "c.png": both are non-empty, so nothing is told. Stored "b.png"
  // and new "": told, with a null image.
  if (path.empty() != storedEmpty && (isLastAdvice || pathDiffers) &&
      delegateAnswering(Method::DidChangeSecondaryAdviceImage)) {
    std::shared_ptr<const platform::Image> image;
    if (!path.empty()) {
      image = platform::Image::fromFile(path);
    }
    tellOnMainQueue([image = std::move(image), isLastAdvice](TSNavigationDelegate& receiver,
                                                             TSRoutingService& service) {
      receiver.routingServiceDidChangeSecondaryAdviceImage(service, image, isLastAdvice);
    });
  }
  last.setSecondaryVisualAdvicePath(path.empty() ? std::nullopt : std::optional<std::string>(path));
}
