#pragma once

#include <filesystem>
#include <string>

// Starts the engine, without drawing, on the map version copied into `scratch`
// (copyMapVersion), with the routing files of `routing`. Its map server is an address nobody
// listens on, so no map data is fetched. The version carries no list of services: a
// non-empty `routeServerUrl` ("http://HOST:PORT/") is the route server it asks in its
// online modes, with router version "1.0". False when the engine does not start.
bool startOfflineEngine(const std::filesystem::path& scratch, const std::filesystem::path& routing,
                        const std::string& routeServerUrl);
