/*
 * Decides whether a redirect may be followed by comparing the origin of the answering address with
 * the origin of its resolved Location.
 */
#include "platform/http/RedirectPolicy.h"

#include "platform/http/CurlUrl.h"

namespace platform {

std::optional<std::string> redirectRefusal(std::string_view current, std::string_view location,
                                           const std::optional<UrlOrigin>& pinned) {
  const auto from = urlOrigin(current);
  // Relative locations are resolved against the current address. A Location that cannot be
  // resolved has no origin and is refused below.
  const CurlUrl resolved = CurlUrl::resolve(current, location);
  const auto target = resolved ? resolved.part(CURLUPART_URL) : std::nullopt;
  const auto to = target ? urlOrigin(*target) : std::nullopt;
  // This also refuses a current address that is not http or https.
  if (!from || !to) {
    return "a redirect to an address that is not http or https was refused";
  }
  if (from->scheme == "https" && to->scheme == "http") {
    return "a redirect from " + from->text() + " down to " + to->text() + " was refused";
  }
  // The pinned origin is compared with the target, not with the current address, so every hop is
  // held to the pinned origin.
  if (pinned && *to != *pinned) {
    return "a redirect from " + pinned->text() + " to " + to->text() + " was refused";
  }
  return std::nullopt;
}

}  // namespace platform
