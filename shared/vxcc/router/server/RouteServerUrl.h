#pragma once

#include <cstdint>
#include <string>

// The route server address up to and including the start of its query:
// base "/" ["tor/" name "/"] service "json/" version "/" language "/" "?" [parameters "&"],
// where the service is "calcroute/" for RequestKind::kRoute, "DriveHull/" for
// RequestKind::kDriveHull and nothing for another kind.
// A base that already names the route service ("calcroute") is used as it is, and so is
// any base when the version or the language is empty; the query then follows it directly.
// The client key segment between the language and the "?" stays empty.
std::string buildRouteServerUrl(const std::string& base, const std::string& name,
                                const std::string& version, const std::string& language,
                                int32_t kind);
