#include "platform/ui/web/PreparedPages.h"

#include <algorithm>

#include "platform/digest/Md5.h"
#include "platform/ui/web/HtmlLimits.h"

namespace platform {

PreparedPages& PreparedPages::shared() {
  static PreparedPages pages;
  return pages;
}

std::string PreparedPages::keyOf(std::string_view baseURL, std::string_view html) {
  std::string bytes;
  bytes.reserve(baseURL.size() + 1 + html.size());
  bytes.append(baseURL).append(1, '\0').append(html);
  // With the length, which a digest of the address and the bytes already tells apart.
  return md5Hex(bytes) + ":" + std::to_string(html.size());
}

std::list<std::pair<std::string, PreparedPage>>::iterator PreparedPages::entry(const std::string& key) {
  return std::find_if(pages_.begin(), pages_.end(), [&](const auto& page) { return page.first == key; });
}

std::optional<PreparedPage> PreparedPages::find(const std::string& key) {
  const auto found = entry(key);
  if (found == pages_.end()) {
    return std::nullopt;
  }
  pages_.splice(pages_.begin(), pages_, found);
  return pages_.front().second;
}

void PreparedPages::remember(const std::string& key, const PreparedPage& page) {
  if (const auto found = entry(key); found != pages_.end()) {
    bytes_ -= found->second.bytes();
    pages_.erase(found);
  }
  if (page.bytes() > HtmlLimits::kRememberedBytes) {
    // The verdict alone: the page is prepared again at its next opening, within the same
    // budgets, but not laid out again when the verdict was plain text.
    PreparedPage verdict;
    verdict.outcome = page.outcome;
    verdict.reason = page.reason;
    pages_.emplace_front(key, std::move(verdict));
  } else {
    pages_.emplace_front(key, page);
  }
  bytes_ += pages_.front().second.bytes();
  while (pages_.size() > HtmlLimits::kRememberedPages || bytes_ > HtmlLimits::kRememberedBytes) {
    bytes_ -= pages_.back().second.bytes();
    pages_.pop_back();
  }
}

void PreparedPages::clear() {
  pages_.clear();
  bytes_ = 0;
}

}  // namespace platform
