#pragma once

#include <vector>

#include "shared/vxcc/traffic/TrafficSegmentRecord.h"

// Joins the records of each directional segment into one (a record covering the segment
// whole wins; pieces of several records are joined in the order of their first splits, the
// speed averaged over the lengths used), sorts them by tile and segment, and normalises the
// pieces of every record.
void mergeSegmentRecords(std::vector<TrafficSegmentRecord>& records);

// Drops pieces too short to draw and splits that change nothing: leading splits below 0.004
// and trailing ones above 0.996 with the pieces outside them, splits between pieces of one
// bucket, and splits within 0.01 of the split before them with the short piece ending there,
// until no two neighbouring buckets are equal and no two neighbouring splits that close.
void normaliseSegmentRecord(TrafficSegmentRecord& record);
