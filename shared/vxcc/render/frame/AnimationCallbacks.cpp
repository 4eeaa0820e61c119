/*
 * Connects the animation controller to the MapRenderer. Each callback casts its untyped owner back
 * to the renderer. The two draw callbacks use only the first of the animation's current values.
 * The finish callback takes ownership of the arrival payload and settles it in the custom place
 * layer.
 */
#include "shared/vxcc/render/frame/AnimationCallbacks.h"

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/overlays/places/AnimatedPlace.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/render/MapRenderer.h"

namespace {

void markerPosition(void* owner, double& x, double& y) {
  static_cast<const MapRenderer*>(owner)->getCCPPositionMercator(x, y);
}

}  // namespace

AnimationCallbackRecord rendererAnimationCallbacks() {
  AnimationCallbackRecord record;
  record.drawCcpPulse = &drawCcpPulse;
  record.drawCustomPoiAnimation = &drawCustomPoiAnimation;
  record.finishCustomPoiAnimation = &finishCustomPoiAnimation;
  record.markerPosition = &markerPosition;
  return record;
}

void drawCcpPulse(const std::shared_ptr<AnimationObject>& object, void* owner) {
  auto* renderer = static_cast<MapRenderer*>(owner);
  // Nothing is drawn without an object, an owner and at least one current value.
  if (object == nullptr || renderer == nullptr || object->current().values.empty()) {
    return;
  }
  renderer->drawMarkerPulse(object->current().values.front());
}

void drawCustomPoiAnimation(const std::shared_ptr<AnimationObject>& object, void* owner) {
  auto* renderer = static_cast<MapRenderer*>(owner);
  if (object == nullptr || renderer == nullptr || object->current().values.empty()) {
    return;
  }
  // Any payload other than an AnimatedPlace, or no payload at all, casts to null and draws
  // nothing.
  const auto* arrival = dynamic_cast<const AnimatedPlace*>(object->payload());
  // A deleted place's arrival stays listed until the next tick, and is never shown.
  if (arrival == nullptr || arrival->deleted.load()) {
    return;
  }
  renderer->drawArrivingPlace(*arrival, object->current().values.front());
}

void finishCustomPoiAnimation(AnimationObject& object, void* owner) {
  auto* renderer = static_cast<MapRenderer*>(owner);
  // Taken out of the object here, the payload is freed when this call returns, whatever the
  // outcome.
  std::unique_ptr<AnimationPayload> payload = object.takePayload();
  const auto* arrival = dynamic_cast<const AnimatedPlace*>(payload.get());
  CustomPoiLayer* layer = renderer != nullptr ? renderer->customPlaces() : nullptr;
  if (arrival != nullptr && layer != nullptr) {
    // A false answer from insertIfAbsent means the id is already in the layer.
    if (arrival->deleted.load() || !layer->insertIfAbsent(arrival->place)) {
      layer->discardAnimatedPOI(arrival->place);
    }
  }
  // A redraw is requested in every case, even with no owner or payload.
  VXRedrawFlags::instance().raise();
}
