/*
 * Construction and destruction are defaulted; only the mutex is held.
 */
#include "shared/vxcc/tracks/TracksManager.h"

TracksManager::TracksManager() = default;

TracksManager::~TracksManager() = default;
