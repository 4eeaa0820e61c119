#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>
#include <string>

// The picture's lines: the uploaded run and the withheld stretches.
inline constexpr std::array<float, 4> kFcdUploadedColour = {0.1f, 0.7f, 0.2f, 1.0f};
inline constexpr std::array<float, 4> kFcdWithheldColour = {0.9f, 0.1f, 0.1f, 1.0f};

namespace platform {
class GLThread;
class OffscreenFramebuffer;
}  // namespace platform

// Drives the demo route across Monaco, as the route manager computes it by car, through
// VX_ReportNewPosition as fixes 10 m and 100 ms apart inside a floating-car-data trip that
// uploads to the service at `host` ("HOST:PORT"), stops the trip and waits for its last chunk.
// The service writes what it receives into `received` (fcd-service --out): from there the
// demo prints "FCD trip <id>: N fixes, M uploaded in K chunks, A withheld at the start, B at
// the end; nearest uploaded fix D m from the start and E m from the end" and draws
// `picture`: the drive over Monaco at zoom 14, the uploaded run in green and the withheld
// stretches in red. The collector's clock is the demo's own, 100 ms a fix, so the step takes
// a few seconds; its cache lies in `cacheFolder`. Answers false after writing the reason to
// `err`.
bool writeFcdTripDemo(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                      int height, const std::string& host, const std::filesystem::path& received,
                      const std::filesystem::path& cacheFolder,
                      const std::filesystem::path& picture, std::ostream& out, std::ostream& err);
