#pragma once

#include <filesystem>
#include <string>

#include "tools/fcd_service/FcdUploadService.h"

namespace standin {

// The folder name a trip id is kept under: letters, digits and "-_.:+#" stay, every
// other byte (the path separator, NUL, '%' itself) becomes "%XX", a leading '.' too,
// so that no id names "." or ".." or leaves the folder it is put in; "%" for an empty
// id. Empty as well when the name would exceed what a folder name may hold.
std::string fcdTripFolderName(const std::string& tripId);

// The file name a part is written under: one of the five names the engine gives its
// parts, the first time it occurs in the packet; "part-<index>" for any other.
std::string fcdPartFileName(const FcdReceivedPacket& packet, std::size_t index);

// Writes every part of `packet` into out/<trip folder>/<chunk id>/; false when one could
// not be written or the trip id has no folder name.
bool writeFcdPacketParts(const std::filesystem::path& out, const FcdReceivedPacket& packet);

}  // namespace standin
