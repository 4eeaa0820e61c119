#pragma once

#include <cstdint>

class MapAccess;

// Asks on a thread whether the map server lists a newer map version, raced against a
// timer so the host hears within a bounded time; whichever ends first decides the
// status and calls the update-map-version callback.
enum NewVersionCheckStatus : int {
  kNewVersionCheckPending = 1,
  kNewVersionAvailable = 0,
  kMapsUpToDate = -1,
  kNewVersionCheckTimedOut = -2,
};

// 0 when a check is pending; otherwise starts one against `mapAccess` and answers 1.
// A timeout below 1 second becomes 2 seconds.
int startNewVersionCheck(MapAccess& mapAccess, int32_t timeoutSeconds);
int getNewVersionCheckStatus();
// Part of finalisation: ends the timer at once and waits for a download under way, so no
// check thread outlives the engine. A pending check is left undecided and unreported.
void stopNewVersionCheck();
