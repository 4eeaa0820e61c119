#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <ostream>

// The size and colour of the frame the demo draws, so that checks of its output agree with it.
constexpr int kDemoFrameSide = 512;
constexpr std::array<std::uint8_t, 4> kDemoClearColour = {32, 96, 160, 255};

// Starts the platform core (folders, user defaults, bundle) and the off-screen GL context, clears
// one frame and writes it to "frame.png" in outputFolder, then draws the engine's GL layer with
// the bundle's shaders into "gl-layer.png". When the application's settings name a map data
// host, it then starts the map kit online against it, waits for its library to be
// initialised, and downloads the "monaco" map package into the library folder without
// installing it. Reports each step on `out` and problems on `err`; returns the process's exit
// status.
int runDemo(const std::filesystem::path& outputFolder, std::ostream& out, std::ostream& err);
