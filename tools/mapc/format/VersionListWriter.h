#pragma once

#include <string>
#include <vector>

namespace mapc {

// One line of the map version list from an entry of nine white-space separated fields
// ("%u %u %s %s %s %s %s %s %s": version, minimumRevision, baseURL, router service and
// version, name browser service and version, traffic service, incidents server), the two
// numbers decimal. False when the entry does not have that form.
bool versionListLine(const std::string& entry, std::string& line);

// Writes the lines in the given order, each ended by a line feed, creating the parent
// folders. False when the file cannot be written.
bool writeVersionList(const std::string& path, const std::vector<std::string>& lines);

}  // namespace mapc
