#pragma once

#include <string>

#include "shared/vxcc/positioning/sources/Positioner.h"

// Starts logging a source's positions into the file at `path`: a running log is closed
// and deleted first; a path whose text after the last "." is exactly "gpx" gets a GPX
// log, any other a text position log, opened for writing (an existing file is replaced).
// True, with the source logging and not paused, when the file opened; otherwise logging
// stays off and no log is kept. Takes the source's loggingLock.
bool startPositionLogger(Positioner& source, const std::string& path);
