#pragma once

#include <filesystem>
#include <string>

// What the map frames' replayed drives leave in `out` and in what it `printed`: both drives'
// pictures, how near the raw fixes and the matched positions lie to the drive's path, and the
// matched line's colour at the positions it shows.
void expectDrivesDrawn(const std::filesystem::path& out, const std::string& printed);
// The position logs the map frames write of the harbour drive, each without the fixes reported
// while paused, and the replay of the text log.
void expectHarbourDriveLogged(const std::filesystem::path& out, const std::string& printed);
