#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ui/web/PreparedPage.h"

namespace platform {

// The pages the process's web views prepared, by digest of their base address and bytes,
// so that a page is read, measured and judged at full cost once: opened again, it is laid
// out from what was prepared, or shown refused or as plain text straight away. At most
// HtmlLimits::kRememberedPages pages and kRememberedBytes of them; the least recently
// opened go first; of a page larger than that, only its verdict is kept (without markup).
// Main thread only.
class PreparedPages {
 public:
  static PreparedPages& shared();
  static std::string keyOf(std::string_view baseURL, std::string_view html);

  std::optional<PreparedPage> find(const std::string& key);
  void remember(const std::string& key, const PreparedPage& page);
  // Forgets every page (benchmarks that open the same page as new).
  void clear();

 private:
  std::list<std::pair<std::string, PreparedPage>>::iterator entry(const std::string& key);

  // Most recently opened first.
  std::list<std::pair<std::string, PreparedPage>> pages_;
  std::size_t bytes_ = 0;
};

}  // namespace platform
