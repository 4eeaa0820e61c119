#pragma once

namespace platform {
class Window;
}

// Whether the map view a person sees in `window` is at rest, so that a picture of it shows
// what will stay: its last frame was complete (every visible tile drawn from its cache and
// the tile selection caught up with that frame), no frame is asked for, no main-queue task
// falls due within half a second (a callout that opens shortly after its pin), and the
// position it shows has caught up with the fixes given. True when no map view is shown.
bool mapViewOnScreenRests(platform::Window& window);
