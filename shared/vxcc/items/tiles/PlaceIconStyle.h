#pragma once

#include <cstdint>
#include <optional>

#include "shared/vxcc/items/tiles/PlaceIconLayout.h"

struct IconStyle;
struct VXStyle;

// The icon a place category's style record draws, sized for the style's display density
// (0 the single-density images); none when the record has no icon with a texture.
std::optional<PlaceIcon> placeIconOf(const VXStyle& style, int32_t displayDensity);

// The icon's height on screen in device pixels: what the place names beside it keep clear of.
int32_t placeIconPixels(const PlaceIcon& icon, float density);

// The count badge plate of the clusters, from the style's cluster badge image; without one
// the plate has no texture and only the count is drawn.
ClusterBadgePlate clusterBadgePlateOf(const IconStyle* badge);
