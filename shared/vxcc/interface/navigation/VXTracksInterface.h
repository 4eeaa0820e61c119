#pragma once

// Removes every drawn track and asks for a frame. Writes its API line; needs an initialised
// engine.
void VX_ClearTracks();
