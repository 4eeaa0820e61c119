#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>

namespace platform {
class GLThread;
class OffscreenFramebuffer;
}  // namespace platform

// The colour of the matched positions' line in the drives' pictures.
inline constexpr std::array<float, 4> kDriveMatchedLineColour = {0.05f, 0.1f, 0.9f, 1.0f};

// Replays two Monaco drives through the running engine's flat interface as a host would: the
// replay source, rate 8, matched positions and the matcher's debug drawing on; the matched
// positions (slot 14), the free-drive states (slot 15) and the tunnel's entry and exit are
// recorded. Then it draws, in `target` of `width` x `height` pixels:
// - "map-monaco-drive.png": the harbour drive's box at zoom 15, its raw fixes as a thin red
//   line and its matched positions as a blue one, over the matcher's last searched box, its
//   candidates and its chosen segment;
// - "map-monaco-drive-tunnel.png": the tunnel drive at zoom 16 with the positions reckoned
//   through the tunnel.
// For each drive it prints the fixes and the matched positions, the 50th and 95th percentile
// of their distances to the drive's path (the road segments of PREFIX.path in the version's
// road tiles), the streets in order, the country, when a tunnel was entered and left, and ten
// of the matched positions with the pixel they fall on in the picture, spread over those well
// inside it and clear of the position marker. The drives' lines lie above the map's pins and
// labels. The drives are `drives`/{harbour,tunnel}.{log,path}.
// Then the position logs: with the real source selected, the harbour drive's first 60 fixes
// are reported as the device's (`VX_ReportNewPosition`), 10 a second, twice: logged into
// "drive-logged.log" and then into "drive-logged.gpx" in `output`, each time with fixes 21 to
// 25 reported while the log is paused and a waypoint at the 30th. It prints both paths, the
// text log's lines and the GPX log's points, track segments and waypoints as a GPX reader
// counts them; then it replays the text log at rate 2 and prints it as a drive ("Drive
// logged"), with five of its matched positions. Answers false after writing the reason to
// `err`.
bool writeDriveDemo(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                    int height, const std::filesystem::path& versionFolder,
                    const std::filesystem::path& drives, const std::filesystem::path& output,
                    std::ostream& out, std::ostream& err);
