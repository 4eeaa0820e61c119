#pragma once

#include <vector>

#include "shared/vxcc/data/formats/SegmentForMatching.h"

// How road segments near a place are ranked when the place is matched to its road.

// Whether candidate a ranks before b: a heading difference more than 90 degrees smaller
// wins outright; otherwise the distance (world units) and heading difference are weighed,
// the distance the more the farther apart the two candidates lie (distance plus half the
// heading difference once they differ by more than 10).
bool compareSegmentCandidates(const SegmentForMatching& a, const SegmentForMatching& b);

// Orders the candidates by compareSegmentCandidates. The rule is not a strict weak order (its
// blend changes with the distance between the two), so a standard sort could run off its
// range; a stable insertion sort is defined for any rule and keeps equal candidates in the
// order found.
void sortSegmentCandidates(std::vector<SegmentForMatching>& candidates);
