#pragma once

#include <filesystem>
#include <iosfwd>

// Prints the on-board router's view of the compiled map version folder `versionFolder`: the
// routing map read with every functional-class level, as the track matcher creates it (road
// tiles per level, segments, nodes with their medium and big lists, turn restrictions by
// kind, barrier and node-cost marks, segments per country), then the routing files of the
// built kit bundle's MapResources/Routing it reads (speed profiles, the route-cost parameter
// file of every route mode, the map's routing switches). The engine reads a scratch copy of
// the version, removed again at the end. Answers the exit status.
int runRoutingSummaryDemo(const std::filesystem::path& versionFolder, std::ostream& out,
                          std::ostream& err);
