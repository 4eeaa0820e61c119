#pragma once

#include <filesystem>
#include <iosfwd>

// Copies the compiled map version folder `versionFolder` into `scratch`/v1 with the
// elevation and world texture tiles its data folder shares, so that the engine started on
// `scratch` sees that one version and leaves the original untouched. False, told on `err`,
// when the version cannot be copied.
bool copyMapVersion(const std::filesystem::path& versionFolder,
                    const std::filesystem::path& scratch, std::ostream& err);
