/*
 * Extends the base search result with TripAdvisor data: image URLs, a ranking as text and as a raw
 * number, a rating, price text, a distance, a review count, a one-line address, a place URL and a
 * place class. The factory returns a new shared object on each call, with numbers at zero and
 * strings empty. Each setter takes its argument by value, and the string setters move it in.
 */
#pragma once

#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/search/TSSearchResult.h"

// A place of the TripAdvisor local search.
class TSTripAdvisorSearchResult : public TSSearchResult {
 public:
  static std::shared_ptr<TSTripAdvisorSearchResult> tripAdvisorSearchResult() {
    return std::make_shared<TSTripAdvisorSearchResult>();
  }

  const std::string& thumbnailImageURL() const { return thumbnailImageURL_; }
  void setThumbnailImageURL(std::string url) { thumbnailImageURL_ = std::move(url); }
  const std::string& imageURL() const { return imageURL_; }
  void setImageURL(std::string url) { imageURL_ = std::move(url); }
  // The text ranking and rawRanking are stored separately; setting one leaves the other unchanged.
  const std::string& ranking() const { return ranking_; }
  void setRanking(std::string ranking) { ranking_ = std::move(ranking); }
  double rawRanking() const { return rawRanking_; }
  void setRawRanking(double ranking) { rawRanking_ = ranking; }
  double rating() const { return rating_; }
  void setRating(double rating) { rating_ = rating; }
  const std::string& price() const { return price_; }
  void setPrice(std::string price) { price_ = std::move(price); }
  // Metres.
  int distance() const { return distance_; }
  void setDistance(int distance) { distance_ = distance; }
  int reviewCount() const { return reviewCount_; }
  void setReviewCount(int count) { reviewCount_ = count; }
  const std::string& onelineAddress() const { return onelineAddress_; }
  void setOnelineAddress(std::string address) { onelineAddress_ = std::move(address); }
  const std::string& poiUrl() const { return poiUrl_; }
  void setPoiUrl(std::string url) { poiUrl_ = std::move(url); }
  int poiClass() const { return poiClass_; }
  void setPoiClass(int poiClass) { poiClass_ = poiClass; }

 private:
  std::string thumbnailImageURL_;
  std::string imageURL_;
  std::string ranking_;
  double rawRanking_ = 0.0;
  double rating_ = 0.0;
  std::string price_;
  // Stays 0 when never set, so 0 alone cannot tell a distance of zero from an unknown one.
  int distance_ = 0;
  int reviewCount_ = 0;
  std::string onelineAddress_;
  std::string poiUrl_;
  int poiClass_ = 0;
};
