#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/vxcc/positioning/IPoiTracker.h"

// The place tracker's reports to the host and their callback slots.

// Slot 25: the places of one type that lie ahead, nearest first (empty once none is left);
// the list lives for the call only.
using VXSignalPOIsCallback = void (*)(int32_t type, const std::vector<VXSignaledPOI>* pois);
// Slot 33: the host is asked for its places of every type within `radius` metres of the
// position; it answers with VX_SetTrackedPOIs, from inside the call or later.
using VXUpdatePOIsInRadiusCallback = void (*)(double latitude, double longitude, int32_t radius);

inline constexpr std::size_t kSignalPOIsSlot = 25;
inline constexpr std::size_t kUpdatePOIsInRadiusSlot = 33;
