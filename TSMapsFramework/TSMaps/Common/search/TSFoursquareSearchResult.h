/*
 * Extends the base search result with Foursquare venue data: an id, a distance, a rating, tip,
 * check-in and here-now counts, image and tag lists, and the venue, web site and phone strings.
 * Objects come from the factory as shared pointers with numbers zero and strings and lists empty,
 * and they are filled field by field through the setters. Because description is neither virtual
 * nor redefined here, printing a result shows only the base fields.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/search/TSFoursquarePoiImage.h"
#include "TSMapsFramework/TSMaps/Common/search/TSSearchResult.h"

// A venue of the Foursquare local search.
class TSFoursquareSearchResult : public TSSearchResult {
 public:
  static std::shared_ptr<TSFoursquareSearchResult> foursquareSearchResult() {
    return std::make_shared<TSFoursquareSearchResult>();
  }

  const std::string& resultId() const { return resultId_; }
  void setResultId(std::string id) { resultId_ = std::move(id); }
  // Metres.
  int distance() const { return distance_; }
  void setDistance(int distance) { distance_ = distance; }
  double rating() const { return rating_; }
  void setRating(double rating) { rating_ = rating; }
  int tipCount() const { return tipCount_; }
  void setTipCount(int count) { tipCount_ = count; }
  int checkinCount() const { return checkinCount_; }
  void setCheckinCount(int count) { checkinCount_ = count; }
  int hereNowCount() const { return hereNowCount_; }
  void setHereNowCount(int count) { hereNowCount_ = count; }
  // The images are shared pointers, so a change made to one through this list shows for every
  // holder. The const reference stays valid only while this result lives.
  const std::vector<std::shared_ptr<TSFoursquarePoiImage>>& foursquareSearchPoiImageList() const {
    return foursquareSearchPoiImageList_;
  }
  void setFoursquareSearchPoiImageList(std::vector<std::shared_ptr<TSFoursquarePoiImage>> list) {
    foursquareSearchPoiImageList_ = std::move(list);
  }
  const std::string& foursquarePOIUrl() const { return foursquarePOIUrl_; }
  void setFoursquarePOIUrl(std::string url) { foursquarePOIUrl_ = std::move(url); }
  const std::string& webSiteUrl() const { return webSiteUrl_; }
  void setWebSiteUrl(std::string url) { webSiteUrl_ = std::move(url); }
  const std::string& phoneNumber() const { return phoneNumber_; }
  void setPhoneNumber(std::string phone) { phoneNumber_ = std::move(phone); }
  // Tags keep the order they were given in, duplicates included.
  const std::vector<std::string>& foursquareSearchPoiTagList() const {
    return foursquareSearchPoiTagList_;
  }
  void setFoursquareSearchPoiTagList(std::vector<std::string> tags) {
    foursquareSearchPoiTagList_ = std::move(tags);
  }

 private:
  std::string resultId_;
  int distance_ = 0;
  double rating_ = 0.0;
  int tipCount_ = 0;
  int checkinCount_ = 0;
  int hereNowCount_ = 0;
  std::vector<std::shared_ptr<TSFoursquarePoiImage>> foursquareSearchPoiImageList_;
  std::string foursquarePOIUrl_;
  std::string webSiteUrl_;
  std::string phoneNumber_;
  std::vector<std::string> foursquareSearchPoiTagList_;
};
