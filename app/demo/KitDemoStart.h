#pragma once

#include <filesystem>
#include <ostream>

#include "platform/ui/Geometry.h"

// Starts the map kit offline, with no host configured, on a scratch copy of the compiled
// Monaco version in a fresh home `home` (emptied first), on the calling thread, which becomes
// the main thread, with a screen of `screenSize` points at `screenScale`. Waits until the kit
// took the version. False, after saying why on `err`, when it could not.
bool startKitOnScratchMonaco(const std::filesystem::path& home, platform::Size screenSize,
                             double screenScale, std::ostream& err);
