#pragma once

// The numbers the line programs read from their "u_uniforms" and vertex streams. The geometry
// builders write them; the shader files read them with the same meaning.

// Cap types (line ends, dash ends). Any other value draws as kCapNone.
enum LineCapType : int {
  kCapNone = 0,
  kCapRound = 1,
  kCapSquare = 2,
};

// Join types of the segment geometry. Any other value draws as kJoinRound.
enum LineJoinType : int {
  kJoinRound = 1,
  kJoinMiter = 2,
  kJoinBevel = 3,
};

// Segment geometry, a_lineCoord.x: the sign tells the segment's start anchor (< 0) from its
// end anchor (> 0); the size marks the line's start and end, every other size is a join.
constexpr float kSegmentLineStart = 9.0f;
constexpr float kSegmentLineEnd = 4.0f;
constexpr float kSegmentJoin = 1.0f;

// Cap geometry, a_lineCoord.x: the sign is the side; even codes belong to the start cap, odd
// ones to the end cap; sizes 3 and 4 lie the cap's half width beyond the anchor.
constexpr float kCapStartAtAnchor = 2.0f;
constexpr float kCapStartOutside = 4.0f;
constexpr float kCapEndAtAnchor = 1.0f;
constexpr float kCapEndOutside = 3.0f;
