#pragma once

#include <map>
#include <string>

#include "shared/vxcc/base/http/VXConnectionProxy.h"

// Network settings of the flat interface; only the need-online delay needs the engine
// initialised.

// The HTTP manager, floating-car data and, once built, the route manager go online or offline.
void VX_SetOnLine(int online);
// The HTTP manager's online flag.
bool VX_GetOnLine();
// The map data address (the map server address followed by "v1/"); empty before start-up.
const char* VX_GetMapBaseURL();
// Lets the tile downloader print the path of each missing resource.
void VX_logUndefinedMetadata(int on);
// The shortest time between two need-online calls (slot 1) while downloads are refused;
// 0 or less never asks. It counts from the next refusal. Before start-up it only logs.
void VX_SetNeedOnlineConnectionDelay(int seconds);
// The pairs become the request-parameter text every engine URL carries.
void VX_SetRequestParameters(const std::map<std::string, std::string>& parameters);
// True when the proxy of the record's kind is now in use. The record carries
// credentials, so its API line is the bare name.
bool VX_SetProxy(const VXConnectionProxy& proxy);
// Kind 0 the HTTP proxy, 1 the SOCKS proxy; answers whether it is now in use.
bool VX_EnableProxy(int kind, int on);
