#pragma once

#include <filesystem>
#include <string>

// What the map frames' floating-car-data trip leaves in `out` and in what it `printed`: its
// trip line against the positions fcd-service wrote into out/fcd, and its picture with both
// lines.
void expectFcdTripShown(const std::filesystem::path& out, const std::string& printed);
