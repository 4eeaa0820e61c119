#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Where a city's downloaded pages wait before they replace the live ones, in the
// documents "tmp" folder: the unpacked archive and the old entries moved aside.
std::filesystem::path stagingFolderForPages(const std::filesystem::path& tmp, std::string_view key);
std::filesystem::path trashFolderForPages(const std::filesystem::path& tmp, std::string_view key);

// Why the unpacked archive must not replace entries of the city folder: a top-level
// entry named like the city's store ("<key>spots.sqlite" and its side files), images
// folder or favourites. Nullopt when it may.
std::optional<std::string> archiveReplacesCityStore(const std::filesystem::path& unpacked,
                                                    std::string_view key);

// Finishes every page replacement a kill interrupted, for the cities whose key is safe,
// and removes staging folders of unsafe names.
void rollForwardStagedPages(const std::filesystem::path& tmp, const std::filesystem::path& documents);
