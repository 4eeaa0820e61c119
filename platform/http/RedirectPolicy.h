#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/http/UrlOrigin.h"

namespace platform {

// Whether a transfer may follow a redirect from `current` (the address that answered)
// to `location` (its Location field, resolved against `current` as libcurl resolves it).
// Never from https down to http, never to a scheme other than http or https, and, with
// `pinned`, never off that origin. nullopt when it may; otherwise why not, naming only
// origins (an address's path or query may hold what a log should not).
std::optional<std::string> redirectRefusal(std::string_view current, std::string_view location,
                                           const std::optional<UrlOrigin>& pinned);

}  // namespace platform
