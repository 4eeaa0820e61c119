#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

// A penalised directional segment id (page << 13 | segment number) with the index of its
// factor in the answer's penalty dictionary.
using PenalisedSegment = std::pair<int32_t, int32_t>;

// The "segs" words of a route answer's context, from penalised segments ordered by segment
// and then index. The top two bits give each word's kind: 10 a run header (page in bits
// 0-17, and with at most 1024 dictionary entries the dictionary index in bits 18-27),
// 11 a dictionary index (bits 0-29) following a header of a larger dictionary, 01 one
// segment number, 00 two segment numbers (bits 13-25, then bits 0-12).
std::vector<int32_t> encodePenaltySegments(const std::set<PenalisedSegment>& segments,
                                           std::size_t dictionarySize);
