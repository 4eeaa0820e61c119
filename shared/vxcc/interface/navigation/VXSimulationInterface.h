#pragma once

// Replayed position logs and simulated drives along the followed route. Each writes its API
// line first; without the matcher each answers false and changes nothing.

// Replays the log at the path (a GPX file when its extension is exactly "gpx"); false when
// the replay source is not selected or the file gives no position. A null path is refused.
bool VX_StartPositionReplay(const char* path);
// False when the replay source is not selected or no replay runs.
bool VX_StopPositionReplay();
// Rates below 0.25 are taken as 0.25; a rate that is not finite is refused (false, the rate
// unchanged). False also when the replay source is not selected.
bool VX_SetReplayRate(double rate);
// Drives along the followed route from its start; false when the simulation source is not
// selected or there is no usable route.
bool VX_StartRouteSimulation();
bool VX_StopRouteSimulation();
// Metres per 300-ms step, added, subtracted or set; a speed below 0 is kept as 0. False when
// the simulation source is not selected.
bool VX_IncreaseRouteSimulationSpeed(int step);
bool VX_DecreaseRouteSimulationSpeed(int step);
bool VX_SetRouteSimulationSpeed(int speed);
