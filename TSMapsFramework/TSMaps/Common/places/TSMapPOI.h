/*
 * Holds what a tap on a map place reports: category, icon texture, name, coordinate, parent search
 * results and travel details. Each field has a plain getter and setter with no checks. Strings,
 * vectors and pointers are moved in. Getters return references into the object, which stay valid
 * only while it lives and until the matching setter runs. Nothing here fills the parents list; it
 * stays empty until setParentSearchResults is called.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/search/TSSearchResultParent.h"
#include "TSMapsFramework/TSMaps/Common/search/TSWikiTravelPOIDetails.h"
#include "platform/location/Location.h"

// A place of the map data, as a tap on it reports it.
class TSMapPOI {
 public:
  static std::shared_ptr<TSMapPOI> mapPOI() { return std::make_shared<TSMapPOI>(); }

  int category() const { return category_; }
  void setCategory(int category) { category_ = category; }
  int textureID() const { return textureID_; }
  void setTextureID(int textureID) { textureID_ = textureID; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const platform::Location& coordinate() const { return coordinate_; }
  void setCoordinate(platform::Location coordinate) { coordinate_ = coordinate; }
  // The regions, cities and streets the place belongs to.
  const std::vector<std::shared_ptr<TSSearchResultParent>>& parentSearchResults() const {
    return parentSearchResults_;
  }
  void setParentSearchResults(std::vector<std::shared_ptr<TSSearchResultParent>> parents) {
    parentSearchResults_ = std::move(parents);
  }
  const std::shared_ptr<TSWikiTravelPOIDetails>& wikiTravelPOIDetails() const {
    return wikiTravelPOIDetails_;
  }
  void setWikiTravelPOIDetails(std::shared_ptr<TSWikiTravelPOIDetails> details) {
    wikiTravelPOIDetails_ = std::move(details);
  }

 private:
  int category_ = 0;
  int textureID_ = 0;
  std::string name_;
  platform::Location coordinate_;
  std::vector<std::shared_ptr<TSSearchResultParent>> parentSearchResults_;
  // Each new place starts with the value emptyTSWikiTravelPOIDetails() returns, not a
  // default-constructed pointer.
  std::shared_ptr<TSWikiTravelPOIDetails> wikiTravelPOIDetails_ =
      TSWikiTravelPOIDetails::emptyTSWikiTravelPOIDetails();
};
