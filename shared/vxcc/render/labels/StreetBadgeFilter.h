#pragma once

struct BadgeText;
struct MercatorBox;

// Whether a road badge of a visible tile is taken as a candidate of the frame's badge job: its
// road piece is at least 12 pixels wide or 8 pixels high on screen (Mercator extent × `scale`,
// pixels per unit), its box meets `viewBox` (touching counts) and, in the 3D view, its number
// does not begin with "St": street names standing as plates are unreadable there.
bool isStreetBadgeCandidate(const BadgeText& badge, double scale, const MercatorBox& viewBox,
                            bool view3D);
