#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

// Copies the compiled map version folder `versionFolder` into `scratch`/v1 with the
// elevation and world texture tiles its data folder shares, so that the engine started on
// `scratch` sees that one version and leaves the original untouched. False, told on `err`,
// when the version cannot be copied.
bool copyMapVersion(const std::filesystem::path& versionFolder,
                    const std::filesystem::path& scratch, std::ostream& err);

// A new empty folder "<prefix>-XXXXXX" under the system's temporary folder; empty, told on
// `err`, when none can be made. The caller removes it.
std::filesystem::path makeScratchFolder(const std::string& prefix, std::ostream& err);

// The built kit bundle's MapResources/Routing folder the router reads its files from;
// empty, told on `err`, when the bundle has none.
std::filesystem::path bundleRoutingFolder(std::ostream& err);
