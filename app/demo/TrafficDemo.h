#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace platform {
class GLThread;
class OffscreenFramebuffer;
}  // namespace platform

// Writes the map version list of the data folder `scratch` before the engine starts on it:
// one record for `version` that names the traffic service at `host` ("HOST:PORT") as its
// flow service and incidents server. False, told on `err`, when it cannot be written.
bool writeTrafficVersionList(const std::filesystem::path& scratch, uint32_t version,
                             const std::string& host, std::ostream& err);

// Switches live traffic on (flow and incidents) over Monaco's harbour at zoom 15 in the
// running engine, draws frames into `target` (`width` x `height`) until every road tile of
// the version holds flow and incidents (at most about 30 s), prints "Traffic from HOST: N
// flow tiles (S segments: closed a, slow b, moderate c, steady d, free e, no data z), K
// incident tiles with I incidents" and writes the traffic dump to `dump`. A segment counts
// as closed when any piece is closed, else under its slowest piece with data. Answers false
// after writing the reason to `err`.
bool writeTrafficDemo(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                      int height, const std::string& host, const std::filesystem::path& dump,
                      std::ostream& out, std::ostream& err);
