#pragma once

#include <string>

#include "platform/ui/Geometry.h"

// The three looks of a spot's pin on the map screen.
enum class SpotPinKind { Selected, Favorite, Standard };

// What a pin of one kind shows: its picture, the reuse identifier its rendered bitmap is
// cached under, and the offset of the picture's centre from the spot (x to the right, y
// upwards on screen).
struct SpotPinLook {
  const char* image;
  const char* reuseIdentifier;
  platform::Point offset;
};

// The selected spot's pin wins over the favourite's, which wins over the standard one.
SpotPinKind spotPinKind(bool selected, bool favorite);
const SpotPinLook& spotPinLook(SpotPinKind kind);
