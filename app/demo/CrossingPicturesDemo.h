#pragma once

#include <filesystem>
#include <iosfwd>

// Has the running engine write three crossing pictures of visual advice in the active style's
// advice colours at the engine's display density: "crossing-straight.png" (straight on, a
// street allowed to the right and one forbidden to the left), "crossing-roundabout.png" (the
// second exit of a roundabout) and "crossing-uturn.png". Answers false after writing the
// reason to `err`.
bool writeCrossingPictures(const std::filesystem::path& output, std::ostream& out,
                           std::ostream& err);
