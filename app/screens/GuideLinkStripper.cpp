/*
 * Builds the anchor-matching expression once in the constructor, from the quoted host. strip
 * replaces every match with its first capture, the link text, and returns the input unchanged when
 * there is no pattern, no text or the replacement fails.
 */
#include "app/screens/GuideLinkStripper.h"

#include <optional>

#include "platform/text/RegexReplace.h"

GuideLinkStripper::GuideLinkStripper(std::string_view guideWebSiteHost) {
  if (guideWebSiteHost.empty()) {
    return;
  }
  // The host is quoted, so that its dots match only dots.
  pattern_ = "<a [^>]*href=\"http://" + platform::quotedRegexLiteral(guideWebSiteHost) +
             "/[^/]+/[^/]+/\"[^>]*>([^<]*)</a>";
}

std::string GuideLinkStripper::strip(std::string_view text, std::string& error) const {
  if (pattern_.empty() || text.empty()) {
    return std::string(text);
  }
  if (auto stripped = platform::replaceAllMatches(text, pattern_, "$1", error)) {
    return std::move(*stripped);
  }
  return std::string(text);
}
