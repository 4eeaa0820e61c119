#pragma once

#include <cstdint>

// What the download tools allow a map package's files beyond the sizes the catalog
// states (see TSTDownloadManager::fileSizeBoundForDownloadHelper and
// nameBrowserInflationLimitForDownloadHelper). A server is trusted for nothing more.

// Bytes a file may have past the size the catalog implies for it when the catalog states
// no size of the file's own: the name-browser archive (implied as the package's size less
// its map file's), a map file whose "tsmsize" is 0 (implied by the package's size) and a
// texture whose "sizebigfile" is 0 (nothing implied). An archive's directory and padding
// vary by far less than this from one packing to the next, and the bytes are few enough
// that a body that never ends is stopped at once.
inline constexpr std::int64_t kUnstatedFileSizeMargin = 64 * 1024;

// How many times the package's catalog size (its map file and name-browser archive
// together) the name-browser archive may inflate to. The archive holds the package's
// search indexes, which deflate shrinks by well under four to one, and it is the smaller
// part of the package; four times the whole package leaves any genuine archive room to
// spare, while a zip bomb is stopped at a few times what the catalog already asked the
// device to hold.
inline constexpr std::uint64_t kNameBrowserInflationFactor = 4;

// How many entries the name-browser archive may hold. It holds a package's few search index
// files (an index and its data, two for Monaco); each entry becomes a file in the package's
// folder, so an archive of countless empty entries is refused however small it is.
inline constexpr std::uint64_t kNameBrowserArchiveEntries = 64;
