#pragma once

#include <string>
#include <string_view>

// Reduces the links of an article text that point into the guide's own web site (the
// article addresses "http://<host>/<city>/<slug>/") to their link text: the article is
// read in the application, not on the site. Other links stay.
class GuideLinkStripper {
 public:
  // An empty host strips nothing.
  explicit GuideLinkStripper(std::string_view guideWebSiteHost);

  // The text without guide links. When the expression cannot be applied (ICU's step limit,
  // any other ICU error) the text comes back unchanged and `error` says why.
  std::string strip(std::string_view text, std::string& error) const;

 private:
  std::string pattern_;
};
