#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The placeholders of advice sentence templates; a name's code is its place in the table.
inline constexpr std::array<std::string_view, 20> kPlaceholderNames{"$distance",
                                                                    "$unit",
                                                                    "$direction",
                                                                    "$direction_2",
                                                                    "$direction_web",
                                                                    "$hasRef",
                                                                    "$ref",
                                                                    "$hasNameOrRef",
                                                                    "$nameOrRef",
                                                                    "$stopIgnore",
                                                                    "$roundaboutExit",
                                                                    "$hasHwayExitNumber",
                                                                    "$hwayExitNumber",
                                                                    "$side",
                                                                    "$side_2",
                                                                    "$sidenoexit",
                                                                    "$orientation",
                                                                    "$hasname",
                                                                    "$name",
                                                                    "$distanceNb"};

// The code of a placeholder name, its letter case ignored; -1 for a name not in the table.
int32_t placeholderCode(std::string_view name);
