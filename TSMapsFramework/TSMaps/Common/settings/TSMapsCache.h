/*
 * Holds the style state the map views share: a current style, an alternative style, a list of
 * alternative styles, the type of the alternative style last loaded and whether the alternative is
 * in use. The getters and setters read or replace single fields and check nothing, so callers keep
 * the fields consistent with each other.
 */
#pragma once

#include <memory>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/settings/TSMapViewStyle.h"

// The map views' shared style state: the style the kit started with and the alternative
// styles the views switch to. Used on the main thread.
class TSMapsCache {
 public:
  const std::shared_ptr<TSMapViewStyle>& mapViewStyle() const { return mapViewStyle_; }
  void setMapViewStyle(std::shared_ptr<TSMapViewStyle> style) { mapViewStyle_ = std::move(style); }
  const std::shared_ptr<TSMapViewStyle>& alternativeMapViewStyle() const {
    return alternativeMapViewStyle_;
  }
  void setAlternativeMapViewStyle(std::shared_ptr<TSMapViewStyle> style) {
    alternativeMapViewStyle_ = std::move(style);
  }
  // Returns the vector by non-const reference and there is no setter, so callers add and remove
  // styles in it directly.
  std::vector<std::shared_ptr<TSMapViewStyle>>& alternativeMapStyles() {
    return alternativeMapStyles_;
  }
  long alternativeStyleLoadedType() const { return alternativeStyleLoadedType_; }
  void setAlternativeStyleLoadedType(long type) { alternativeStyleLoadedType_ = type; }
  bool isAlternativeStyleInUse() const { return alternativeStyleInUse_; }
  void setAlternativeStyleInUse(bool inUse) { alternativeStyleInUse_ = inUse; }

 private:
  // Both style fields start from TSMapViewStyle::mapViewStyle(), called once for each field when
  // the cache is built.
  std::shared_ptr<TSMapViewStyle> mapViewStyle_ = TSMapViewStyle::mapViewStyle();
  std::shared_ptr<TSMapViewStyle> alternativeMapViewStyle_ = TSMapViewStyle::mapViewStyle();
  std::vector<std::shared_ptr<TSMapViewStyle>> alternativeMapStyles_;
  long alternativeStyleLoadedType_ = 0;
  bool alternativeStyleInUse_ = false;
};
