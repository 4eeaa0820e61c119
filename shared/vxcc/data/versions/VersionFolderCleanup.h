#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The disk side of deleting map versions: old version folders are first renamed to
// "<name>.bk" while no component reads map data, and removed afterwards. A ".bk"
// folder left by an interrupted deletion goes with the next one.

// Version folder names under `root` that are older than `currentVersion`: all of
// them for `version` 0, else only that version's folder.
std::vector<std::string> oldVersionFolders(const std::string& root, uint32_t currentVersion,
                                           uint32_t version);

// Renames each named entry of `root` to its name followed by ".bk". Names that would
// leave the root (empty, ".", "..", or holding "/") are skipped.
void markVersionFoldersDeleted(const std::string& root, const std::vector<std::string>& names);

// Removes every entry directly inside `root` whose name ends with ".bk". A link is
// removed as a link and never followed, so nothing outside the root is touched.
void removeDeletedVersionFolders(const std::string& root);
