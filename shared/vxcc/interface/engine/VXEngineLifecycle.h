#pragma once

#include "shared/vxcc/state/VXInitParameters.h"

// Builds every missing engine object in the fixed start-up order and answers whether the
// engine is usable. A second call only fills gaps. The first call also arranges for the
// engine to be taken down when the process exits.
bool VX_Initialize(const VXInitParameters& parameters);

// Takes the engine down in the fixed order. True when it took a usable engine down;
// false on an engine that was never initialised or that finalisation already took down.
// A partly built engine is still taken down, answering false.
bool VX_Finalize();
