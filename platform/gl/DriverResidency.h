#pragma once

namespace platform {

// Keeps the Mesa drivers that an initialised EGL display loaded in memory for the rest of the
// process. Mesa unloads them when the last display terminates, so every new GL thread would load
// them and start LLVM afresh, and LeakSanitizer could no longer name the frames of the unloaded
// driver, which its suppressions rely on. Safe to call any number of times.
void keepLoadedGLDriversResident();

}  // namespace platform
