#pragma once

// Blocks on the current route: each computes it again from the traveller's position around
// a traffic incident or the road ahead. Each writes its API line first.

// 1 when the block was posted, else 0 (no traffic data, no such incident, a more important
// change pending).
int VX_BlockIncident(int incidentId);
int VX_UnBlockIncident(int incidentId);
// Avoids the road ahead for `metres` (truncated toward zero; a value beyond the int range
// saturates, one that is no number blocks 0).
void VX_BlockRoads(double metres);
void VX_UnBlockAllRoads();
