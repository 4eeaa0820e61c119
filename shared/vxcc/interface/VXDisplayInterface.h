#pragma once

// Display switches of the map view; each writes its API line and does nothing more
// while the engine is not initialised.

// The three place kinds shown on the map; the place tiles are built again.
void VX_SetPOIViewState(int first, int second, int third);
