#pragma once

// Maps an outside traffic provider's road codes to chains of the map's directional segments.
class SegmentDictionary {};
