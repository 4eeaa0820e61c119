#pragma once

#include <filesystem>
#include <ostream>

// Navigation across Monaco through the kit, heard: the kit starts offline on a scratch copy
// of the compiled Monaco version with a map view in a headless window, and the routing service
// computes the demo route by car on the device. Each advice of the route is spoken in
// American English into "speech/advice-NN.wav" and in German into "speech/de-advice-NN.wav"
// under `outputFolder`, printing number, distance, text, file and seconds. Then the route is
// driven by the route simulation, sped up to about 20 s, printing each current advice,
// distance to the destination and speed warning while every new advice is spoken into
// "speech/drive-NN.wav", until the destination is reached. Runs in a process of its own.
// Answers the exit status.
int runNavigationDemo(const std::filesystem::path& outputFolder, std::ostream& out,
                      std::ostream& err);
