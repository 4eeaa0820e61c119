#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSMapCustomPOI.h"
#include "TSMapsFramework/TSMaps/Common/places/TSMapPOI.h"

// A cluster hit by a tap: its custom places or its map places, the leading member first.
class TSPOICluster {
 public:
  static std::shared_ptr<TSPOICluster> poiCluster() { return std::make_shared<TSPOICluster>(); }

  const std::vector<std::shared_ptr<TSMapCustomPOI>>& customPOIList() const {
    return customPOIList_;
  }
  void setCustomPOIList(std::vector<std::shared_ptr<TSMapCustomPOI>> places) {
    customPOIList_ = std::move(places);
  }
  const std::vector<std::shared_ptr<TSMapPOI>>& mapPOIList() const { return mapPOIList_; }
  void setMapPOIList(std::vector<std::shared_ptr<TSMapPOI>> places) {
    mapPOIList_ = std::move(places);
  }
  // Which of the two lists the cluster is about.
  bool isCustomPOICluster() const { return isCustomPOICluster_; }
  void setIsCustomPOICluster(bool custom) { isCustomPOICluster_ = custom; }

 private:
  std::vector<std::shared_ptr<TSMapCustomPOI>> customPOIList_;
  std::vector<std::shared_ptr<TSMapPOI>> mapPOIList_;
  bool isCustomPOICluster_ = false;
};
