#pragma once

#include <cstdint>
#include <string_view>

// The service a server-like request's path asks for.
namespace RequestKind {
inline constexpr int32_t kRoute = 0;
inline constexpr int32_t kEcho = 1;
inline constexpr int32_t kMapPoint = 2;
inline constexpr int32_t kOsmPlus = 3;
inline constexpr int32_t kDriveHull = 4;
inline constexpr int32_t kUnknown = 6;
}  // namespace RequestKind

// The kind of the first service name ("calcroute", "echo", "mapPoint", "osmPlus",
// "DriveHull", in that order) found anywhere in the path; kUnknown when none is.
int32_t requestKindOfPath(std::string_view path);
