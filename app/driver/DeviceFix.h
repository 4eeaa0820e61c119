#pragma once

namespace platform {
struct Location;
}

// A position as the device's receiver reports it for a script or the command line: 10 m
// accurate, no course, speed or altitude, taken now.
platform::Location deviceFix(double latitude, double longitude);
