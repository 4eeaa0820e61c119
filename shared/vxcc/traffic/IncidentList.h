#pragma once

#include <vector>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/traffic/Incident.h"

// Decodes the incidents of an incident payload at the reader's cursor (past the payload
// header): a 32-bit little-endian count, then that many records with their texts and segment
// lists. Positions come with their degrees; closure, delay factor and tile are left for the
// tile to fill. On any fault (cut record, a count or text length the remaining bytes cannot
// hold, a bad segment list) the answer is false and `incidents` is empty.
bool decodeIncidentList(MemoryStream& reader, std::vector<Incident>& incidents);
