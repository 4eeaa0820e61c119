/*
 * Turns share items into property-list dictionaries and back, and maps sharer kinds to stable
 * names and display titles through one table. fromPlist accepts what toPlist writes and fills
 * absent fields with empty values.
 */
#include "platform/sharing/ShareItem.h"

#include <array>
#include <utility>

namespace platform {

namespace {

struct SharerNames {
  SharerKind kind;
  std::string_view name;
  std::string_view title;
};

// Names are looked up both ways, so each must be distinct; titles may repeat, as the built-in
// kinds do.
constexpr std::array<SharerNames, 6> kSharers{{
    {SharerKind::Mail, "mail", "Mail"},
    {SharerKind::SocialNetwork, "socialnetwork", "Social network"},
    {SharerKind::BuiltInSocialNetwork, "builtinsocialnetwork", "Social network"},
    {SharerKind::MicroBlog, "microblog", "Micro-blog"},
    {SharerKind::BuiltInMicroBlog, "builtinmicroblog", "Micro-blog"},
    {SharerKind::Other, "other", "Other"},
}};

// A missing key and a value that is not a string both give an empty string.
std::string textOf(const PlistDictionary& dictionary, const char* key) {
  const auto found = dictionary.find(key);
  if (found == dictionary.end()) {
    return {};
  }
  const auto* text = found->second.get<std::string>();
  return text != nullptr ? *text : std::string();
}

}  // namespace

ShareItem ShareItem::link(std::string url, std::string title) {
  ShareItem item;
  item.kind = Kind::Link;
  item.url = std::move(url);
  item.title = std::move(title);
  return item;
}

ShareItem ShareItem::textItem(std::string title, std::string text, bool isHTML) {
  ShareItem item;
  item.kind = Kind::Text;
  item.title = std::move(title);
  item.text = std::move(text);
  item.isHTML = isHTML;
  return item;
}

PlistDictionary ShareItem::toPlist() const {
  PlistDictionary record;
  // Every field is written whichever the kind, so a text item carries an empty url.
  record.emplace("kind", std::string(kind == Kind::Link ? "link" : "text"));
  record.emplace("url", url);
  record.emplace("title", title);
  record.emplace("text", text);
  record.emplace("html", isHTML);
  return record;
}

std::optional<ShareItem> ShareItem::fromPlist(const PlistValue& value) {
  const auto* record = value.get<PlistDictionary>();
  if (record == nullptr) {
    return std::nullopt;
  }
  const std::string kind = textOf(*record, "kind");
  // Only the two kind strings toPlist writes pass: a record with no kind, or "Link", gives no
  // item.
  if (kind != "link" && kind != "text") {
    return std::nullopt;
  }
  ShareItem item;
  item.kind = kind == "link" ? Kind::Link : Kind::Text;
  item.url = textOf(*record, "url");
  item.title = textOf(*record, "title");
  item.text = textOf(*record, "text");
  // A missing or non-boolean html leaves isHTML as a new ShareItem has it.
  if (const auto html = record->find("html"); html != record->end()) {
    if (const auto* flag = html->second.get<bool>()) {
      item.isHTML = *flag;
    }
  }
  return item;
}

std::string_view sharerName(SharerKind sharer) {
  for (const auto& names : kSharers) {
    if (names.kind == sharer) {
      return names.name;
    }
  }
  // A kind missing from the table is named like Other.
  return "other";
}

std::optional<SharerKind> sharerWithName(std::string_view name) {
  for (const auto& names : kSharers) {
    if (names.name == name) {
      return names.kind;
    }
  }
  // The match is exact: "mail" gives Mail, "Mail" gives none.
  return std::nullopt;
}

std::string_view sharerTitle(SharerKind sharer) {
  for (const auto& names : kSharers) {
    if (names.kind == sharer) {
      return names.title;
    }
  }
  return "Other";
}

}  // namespace platform
