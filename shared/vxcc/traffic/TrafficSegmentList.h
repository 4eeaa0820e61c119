#pragma once

#include <vector>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/traffic/TrafficSegmentRecord.h"

// Decodes a segment list at the reader's cursor: a 32-bit little-endian count, then
// that many delta-coded records. On success the cursor is past the list. On any
// fault (truncated record, a count the remaining bytes cannot hold, a varint longer
// than 10 bytes) the answer is false, `records` is empty and the cursor has not moved.
bool decodeTrafficSegmentList(MemoryStream& reader, std::vector<TrafficSegmentRecord>& records);
