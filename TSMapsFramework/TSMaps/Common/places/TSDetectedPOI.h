#pragma once

#include <memory>
#include <string>

// A tracked place the engine found ahead: metres along the road to it, the rule's road
// distance it was measured against, and its type (-1 until set).
class TSDetectedPOI {
 public:
  static std::shared_ptr<TSDetectedPOI> detectedPOI() { return std::make_shared<TSDetectedPOI>(); }

  int poiID() const { return poiID_; }
  void setPoiID(int poiID) { poiID_ = poiID; }
  int distance() const { return distance_; }
  void setDistance(int distance) { distance_ = distance; }
  int referenceDistance() const { return referenceDistance_; }
  void setReferenceDistance(int distance) { referenceDistance_ = distance; }
  int type() const { return type_; }
  void setType(int type) { type_ = type; }

  std::string description() const;

 private:
  int poiID_ = 0;
  int distance_ = 0;
  int referenceDistance_ = 0;
  int type_ = -1;
};
