#pragma once

#include <cstddef>

// Upper bounds on what one downloaded or decoded body may grow to. Each guards an
// allocation whose size outside bytes would otherwise choose.
namespace DecodeLimits {
// A gunzipped map metadata file.
inline constexpr std::size_t kMetaFileBytes = 256u * 1024u * 1024u;
// One decoded tile or text bucket.
inline constexpr std::size_t kTileBucketBytes = 16u * 1024u * 1024u;
// The dictionary an LZMA stream may make the decoder allocate. LZMA bodies are tiles and
// text buckets, which never expand past the tile limit, so a larger window would never fill;
// the engine's own encoder declares exactly this much.
inline constexpr std::size_t kLzmaDictionaryBytes = kTileBucketBytes;
// The map version list (a few KB in practice).
inline constexpr std::size_t kMapVersionListBytes = 1024u * 1024u;
}  // namespace DecodeLimits
