/*
 * Creates base search results and renders one as a single text line.
 */
#include "TSMapsFramework/TSMaps/Common/search/TSSearchResult.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

std::shared_ptr<TSSearchResult> TSSearchResult::searchResult() {
  return std::make_shared<TSSearchResult>();
}

// Casts type, id and categories to the widths their format codes expect. The coordinate prints
// longitude before latitude, and the parents and package code are left out.
std::string TSSearchResult::description() const {
  return tsFormat(
      "Type: %ld ; Id: %llu ; Name: %s  ; GPS lon: %f ; GPS lat: %f ; Category: %ld ; "
      "MainCategory: %ld ; textureID: %d ; Nr. of;",
      static_cast<long>(type_), static_cast<unsigned long long>(identifier_), name_.c_str(),
      coordinate_.longitude, coordinate_.latitude, static_cast<long>(category_),
      static_cast<long>(mainCategory_), textureID_);
}
