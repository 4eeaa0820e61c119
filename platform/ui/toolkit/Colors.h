/*
 * Compile-time colour constructors with components from 0 to 1. The rgb helper divides 8-bit
 * values by 255, so rgb(0, 122, 255) gives about 0, 0.478 and 1.
 */
#pragma once

#include "platform/ui/Color.h"

namespace platform {

// A colour from 8-bit components.
constexpr Color rgb(int red, int green, int blue, double alpha = 1.0) {
  return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}
constexpr Color clearColor() { return {0, 0, 0, 0}; }
constexpr Color whiteColor() { return {1, 1, 1, 1}; }
constexpr Color blackColor() { return {0, 0, 0, 1}; }
constexpr Color greyColor() { return {0.5, 0.5, 0.5, 1}; }
constexpr Color darkGreyColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
constexpr Color lightGreyColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
constexpr Color redColor() { return {1, 0, 0, 1}; }
// The tint of controls nobody tinted.
constexpr Color defaultTintColor() { return rgb(0, 122, 255); }
// Replaces the alpha instead of multiplying it, so a half-transparent colour given alpha 1 becomes
// fully opaque.
constexpr Color withAlpha(Color color, double alpha) { return {color.red, color.green, color.blue, alpha}; }

}  // namespace platform
