/*
 * Extends the base search result with a travel-guide package's child count, its downloaded flag
 * and its package URL, which stay zero, false and empty until their setters are called.
 */
#pragma once

#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/search/TSSearchResult.h"

// A travel-guide article found by a search.
class TSWikiTravelSearchResult : public TSSearchResult {
 public:
  static std::shared_ptr<TSWikiTravelSearchResult> wikiTravelSearchResult() {
    return std::make_shared<TSWikiTravelSearchResult>();
  }

  int numberOfChildren() const { return numberOfChildren_; }
  void setNumberOfChildren(int count) { numberOfChildren_ = count; }
  // Returns only the stored flag; nothing checks it against the disk.
  bool isDowloaded() const { return dowloaded_; }
  void setDowloaded(bool downloaded) { dowloaded_ = downloaded; }
  const std::string& wikiTravelPackageURL() const { return wikiTravelPackageURL_; }
  void setWikiTravelPackageURL(std::string url) { wikiTravelPackageURL_ = std::move(url); }

 private:
  int numberOfChildren_ = 0;
  bool dowloaded_ = false;
  std::string wikiTravelPackageURL_;
};
