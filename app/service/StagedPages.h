#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zip/ZipArchiveReader.h"

// Where a city's downloaded pages wait before they replace the live ones, in the
// documents "tmp" folder: the unpacked archive and the old entries moved aside.
std::filesystem::path stagingFolderForPages(const std::filesystem::path& tmp, std::string_view key);
std::filesystem::path trashFolderForPages(const std::filesystem::path& tmp, std::string_view key);

// Why an archive's entries must not go into the city folder: a top-level entry named
// like the city's store ("<key>spots.sqlite" and its side files), images folder or
// favourites. Nullopt when they may.
std::optional<std::string> archiveReplacesCityStore(const std::vector<platform::ZipEntry>& entries,
                                                    std::string_view key);

// Finishes every page replacement a kill interrupted, for the cities whose key is safe,
// and removes staging folders of unsafe names.
void rollForwardStagedPages(const std::filesystem::path& tmp, const std::filesystem::path& documents);
