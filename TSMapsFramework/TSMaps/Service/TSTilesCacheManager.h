#pragma once

// The kit's map tile cache. Made at kit start-up.
class TSTilesCacheManager {};
