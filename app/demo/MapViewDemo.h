#pragma once

#include <filesystem>
#include <ostream>

// The map view in a toolkit window over the kit started offline on a scratch copy of the
// compiled Monaco version: settles over the harbour, then pans, pinches and turns it with
// synthesised gestures, writing the window after each step into `outputFolder`
// ("mapview-monaco.png", "mapview-panned.png", "mapview-pinched.png",
// "mapview-rotated.png") and printing the frames, milliseconds to settle and the pan's
// frames per second. Then puts pins, an icon and shapes on the map, taps the first pin,
// whose callout opens, and writes "mapview-callout.png", printing where the pins stand;
// then the night style, "mapview-night.png". With `window`, the same view is then shown in
// a desktop window until it is closed. Runs in a process of its own: the map view draws with the
// kit's one GL context on the main thread. Answers the exit status.
int runMapViewDemo(const std::filesystem::path& outputFolder, bool window, std::ostream& out,
                   std::ostream& err);
