/*
 * Online provider details for a search result, tagged by provider kind. The base record holds the
 * kind and a virtual destructor, so a derived record can be freed through a base pointer such as
 * the shared pointer a search result keeps. A provider value of 1 goes with VXExtraTripAdvisorInfo
 * and 2 with VXExtraFoursquareInfo.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/search/OnlinePicture.h"

// The online provider's details of a search result; `provider` tells the kind.
struct VXExtraResultInfo {
  static constexpr int32_t kTripAdvisor = 1;
  static constexpr int32_t kFoursquare = 2;

  // Only the derived records' constructors pass a kind here, each passing its own constant.
  explicit VXExtraResultInfo(int32_t providerKind) : provider(providerKind) {}
  virtual ~VXExtraResultInfo() = default;

  int32_t provider;
};

struct VXExtraTripAdvisorInfo : VXExtraResultInfo {
  VXExtraTripAdvisorInfo() : VXExtraResultInfo(kTripAdvisor) {}

  int32_t distance = 0;
  int32_t reviewCount = 0;
  float rating = 0.0f;
  float rawRanking = 0.0f;
  int32_t hotelClass = 0;
  std::string ranking;
  std::string price;
  std::string imageUrl;
  std::string url;
  std::string onelineAddress;
};

// Sets provider to 2.
struct VXExtraFoursquareInfo : VXExtraResultInfo {
  VXExtraFoursquareInfo() : VXExtraResultInfo(kFoursquare) {}

  std::string venueId;
  int32_t distance = 0;
  float rating = 0.0f;
  int32_t tipCount = 0;
  int32_t checkinCount = 0;
  int32_t hereNowCount = 0;
  std::vector<OnlinePicture> pictures;
  std::string url;
  std::string website;
  std::string phone;
  std::vector<std::string> tags;
};
