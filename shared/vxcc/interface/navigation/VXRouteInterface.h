#pragma once

// Whether the computed routes are drawn. Writes its API line; needs an initialised engine.
void VX_AllowRouteRendering(int allow);
