#pragma once

#include "shared/vxcc/positioning/records/VXLogWaypoint.h"

// Position logs of the real GPS source (0) and of the route simulation (2); the replay
// source never logs, and any other source answers false without effect. Each writes its API
// line first; without the matcher each answers false and changes nothing.

// Logs the source's positions into the file at the path, replacing a running log of that
// source: a GPX log when the text after the last "." is exactly "gpx", a text log otherwise.
// False, with logging off, when the path is null or names no regular or new file that
// opens.
bool VX_StartLoggingPositions(const char* path, int source);
// Positions produced while paused are not written; true also when no log runs.
bool VX_PauseLoggingPositions(int source);
// Ends the pause; a GPX log starts a new track segment. True also when no log runs.
bool VX_ResumeLoggingPositions(int source);
// A GPX log keeps the waypoint as a place of type "POI"; a text log writes nothing and
// answers true. False when no log runs.
bool VX_AddPOILoggingPositions(const VXLogWaypoint& waypoint, int source);
// Closes the log and answers whether it closed; false when no log runs.
bool VX_StopLoggingPositions(int source);
