#pragma once

#include <cstdint>

#include "shared/vxcc/items/animation/AnimationObject.h"
#include "shared/vxcc/overlays/places/VXCustomPOIInfo.h"
#include "shared/vxcc/style/TextureRecord.h"

// An arriving custom place's own copy of its record, carried by its animation until the
// end puts it into the layer or discards it.
struct AnimatedPlace : AnimationPayload {
  explicit AnimatedPlace(const VXCustomPOIInfo& record) : place(record) {}
  int32_t subjectId() const override { return place.id; }

  VXCustomPOIInfo place;
  // Its own image as the layer made it (name 0 when unknown), for the drawn anchor.
  TextureRecord ownImage;
};
