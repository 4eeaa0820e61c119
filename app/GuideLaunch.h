#pragma once

#include <ostream>

struct CommandLine;

// The guide on screen: launches the application with its screens, then shows it in a
// desktop window or runs the command line's script against it, headless or in the
// window. Returns the process's exit status: 0 done, 1 a failed script or a window that
// would not open, 2 a refused script or no display to show the guide on.
int runGuide(const CommandLine& commandLine, std::ostream& out, std::ostream& err);
