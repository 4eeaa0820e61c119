#pragma once

#include <cstdint>

class RouteItem;

// The importance of a road type at a crossing, 1 (motorway) to 10; smaller is more
// important.
int32_t roadRank(int32_t roadType);
// Whether the type is one of those the ranks order: motorways, links and main roads.
bool isRankListed(int32_t roadType);
// Whether no allowed road where `next` begins is more important than `next`: its allowed
// roads are walked from the last while their types are rank-listed.
bool noAllowedRoadOutranks(const RouteItem& next);
