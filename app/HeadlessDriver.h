#pragma once

#include <functional>
#include <ostream>
#include <string_view>

#include "app/CommandLine.h"

// Exit statuses of the headless commands.
inline constexpr int kHeadlessComplete = 0;
inline constexpr int kHeadlessFailed = 1;
inline constexpr int kHeadlessUsage = 2;
inline constexpr int kHeadlessMissingPart = 3;

// Stands in for the user until the screens exist: launches the application with no
// screens attached, then installs or updates a catalog city (or reports the state) and
// ends as the application would. `stepObserver` is told each installer step as it
// begins, on the thread where it begins, after the driver's own timing.
int runHeadless(const CommandLine& commandLine, std::ostream& out, std::ostream& err,
                std::function<void(std::string_view step)> stepObserver = nullptr);
