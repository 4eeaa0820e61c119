#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform {

// What is shared: a link (its address and a title) or a text (a title and a body, which
// may be HTML).
struct ShareItem {
  enum class Kind { Link, Text };

  Kind kind = Kind::Link;
  std::string url;
  std::string title;
  std::string text;
  bool isHTML = false;

  static ShareItem link(std::string url, std::string title);
  static ShareItem textItem(std::string title, std::string text, bool isHTML);

  // The item as a property list, and back; nothing for a value that is not an item.
  PlistDictionary toPlist() const;
  static std::optional<ShareItem> fromPlist(const PlistValue& value);

  bool operator==(const ShareItem&) const = default;
};

// Who an item goes to.
enum class SharerKind { Mail, SocialNetwork, BuiltInSocialNetwork, MicroBlog, BuiltInMicroBlog, Other };

// "mail", "socialnetwork", "builtinsocialnetwork", "microblog", "builtinmicroblog", "other".
std::string_view sharerName(SharerKind sharer);
std::optional<SharerKind> sharerWithName(std::string_view name);
// The sheet's button of a favourite sharer: "Mail", "Social network", "Micro-blog".
std::string_view sharerTitle(SharerKind sharer);

}  // namespace platform
