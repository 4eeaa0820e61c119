#pragma once

// The kit's access to single map tiles. Made at kit start-up.
class TSTileAccessService {};
