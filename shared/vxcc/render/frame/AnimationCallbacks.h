#pragma once

#include <memory>

#include "shared/vxcc/items/animation/AnimationController.h"

// The renderer's side of the animations: the owner handed to them is the MapRenderer.

// The record the renderer gives its controller.
AnimationCallbackRecord rendererAnimationCallbacks();

// GL thread, inside the frame: the pulse under the position marker, then the marker on top;
// nothing in a terrain frame, whose terrain draws the marker.
void drawCcpPulse(const std::shared_ptr<AnimationObject>& object, void* owner);
// GL thread, inside the frame: the arriving place's icon, scaled and lifted by the current
// values.
void drawCustomPoiAnimation(const std::shared_ptr<AnimationObject>& object, void* owner);
// Timer thread, no lock held: the arrived place joins the layer, unless it was deleted
// meanwhile or its id was added again, whose record the layer keeps; its copy is then
// discarded.
void finishCustomPoiAnimation(AnimationObject& object, void* owner);
