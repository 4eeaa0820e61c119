#pragma once

#include <cstddef>
#include <cstdint>

// Every bound the engine sets on what outside bytes may make it hold, in one place. Each
// guards memory or disk whose size a server, a downloaded file or a file on disk would
// otherwise choose; passing one is a clear failure of that read, never a larger
// allocation. Fixed bounds of the formats count as well: an HTTP connection receives into
// 65,545 bytes (HttpConnection::kCapacity), so no single line of an answer is longer, and
// a text blob's strings are at most KeyedBlobCache::kMaxStringLength bytes. The guide
// application's archive limits are settings of its own (platform/zip/ZipLimits.h).
namespace DecodeLimits {

// ---- HTTP answers

// The status line and header block of one answer, line breaks included: real answers
// carry well under 2 KiB, and a server that never ends the block is cut here.
inline constexpr std::size_t kHttpHeaderBlockBytes = 64u * 1024u;
// Lines of that block, status line included: keeps a flood of tiny lines as short as a
// flood of long ones.
inline constexpr std::size_t kHttpHeaderLines = 200;
// A chunk size line or trailer line of a chunked body: a hexadecimal size and extensions
// need a few dozen bytes.
inline constexpr std::size_t kChunkLineBytes = 4u * 1024u;
// A gzip header: ten fixed bytes and the optional extra field, file name and comment,
// which nobody reads; a name without its closing NUL would otherwise be kept for good.
inline constexpr std::size_t kGzipHeaderBytes = 64u * 1024u;
// A body the request keeps in its own memory because the caller gave no sink: such
// answers are short status texts and lists; anything larger goes to a file or a sink of
// the caller's, which sets its own bound.
inline constexpr std::size_t kMemoryBodyBytes = 16u * 1024u * 1024u;
// The answer to a usage report: a JSON status of some 40 bytes.
inline constexpr std::size_t kUsageAnswerBytes = 64u * 1024u;
// The answer to a multipart POST, which its callers read only for the status.
inline constexpr std::size_t kPostAnswerBytes = 64u * 1024u;
// Usage reasons waiting for a confirmation: past this the oldest goes, so a service that
// never confirms cannot lengthen the report address without end.
inline constexpr std::size_t kQueuedUsageReasons = 64;

// ---- decoded map data

// A gunzipped map metadata file (search trees and attribute tables).
inline constexpr std::size_t kMetaFileBytes = 256u * 1024u * 1024u;
// One decoded tile or text bucket, and one inflated package tile.
inline constexpr std::size_t kTileBucketBytes = 16u * 1024u * 1024u;
// The dictionary an LZMA stream may make the decoder allocate. LZMA bodies are tiles and
// text buckets, which never expand past the tile limit, so a larger window would never fill;
// the engine's own encoder declares exactly this much.
inline constexpr std::size_t kLzmaDictionaryBytes = kTileBucketBytes;
// The map version list (a few KB in practice).
inline constexpr std::size_t kMapVersionListBytes = 1024u * 1024u;

// ---- live traffic

// A traffic tile answer once decompressed: the service's tiles decode to a few hundred
// kilobytes, while a small LZMA body could otherwise expand to the dictionary's size and more.
inline constexpr std::size_t kTrafficAnswerBytes = 16u * 1024u * 1024u;

// ---- styles

// A map style file; the kit's own styles are a few hundred kilobytes.
inline constexpr std::size_t kStyleFileBytes = 4u * 1024u * 1024u;
// What one load of a style file builds, counted as it builds it (StyleBudget); past any
// of these the style is refused whole and the engine keeps the style it has. A style
// entry starts from everything the entries before it set and fills the zooms between two
// entries with copies, so a small file can make a great many large records: one of 3 MB
// made 622,592 records (every code at every zoom), 2.1 GiB in 24 s.
//
// Records stored, style and attribute records together, the fill copies included. The
// kit's six styles store 634 to 638 records for their 102 or 103 codes; every one of those
// codes at all 19 zooms would be 1,957. At some 3.3 KiB a record, the records at the cap
// take about 27 MiB.
inline constexpr std::size_t kStyleRecords = 8192;
// Bytes copied into what a load builds: every record, texture, badge, font and zoom table
// it stores, and the record each entry carries on to the next. A long text is copied into
// every record after it, and a run of entries that store nothing still copies the carried
// record each time, so this bounds the time spent copying as well as the memory held. The
// kit's styles copy 4.35 MB, about a twelfth of the cap.
inline constexpr std::size_t kStyleBuildBytes = 48u * 1024u * 1024u;
// Names one record lists. Each new name is compared with those already listed, so the time
// grows with the square of the list; the kit's records list one name each.
inline constexpr std::size_t kStyleRecordNames = 64;
// Pixels of the images a style names that lie in its folder, summed over every file it
// names (all display densities) as their PNG headers declare them, before anything is
// decoded. One PNG may have sides of 8192 (kMaxPngSide), but nothing bounded their number.
// The kit's styles name 93 files of 3,129,856 pixels together; 16 Mi pixels (64 MiB decoded
// as RGBA) leave five times that.
inline constexpr std::uint64_t kStyleImagePixels = 16u * 1024u * 1024u;

}  // namespace DecodeLimits
