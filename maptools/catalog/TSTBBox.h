/*
 * Holds four plain degree values with setters; nothing checks that each minimum is below its
 * maximum.
 */
#pragma once

// A package's bounding box in degrees of longitude and latitude.
class TSTBBox {
 public:
  double longMin() const { return longMin_; }
  void setLongMin(double value) { longMin_ = value; }
  double longMax() const { return longMax_; }
  void setLongMax(double value) { longMax_ = value; }
  double latMin() const { return latMin_; }
  void setLatMin(double value) { latMin_ = value; }
  double latMax() const { return latMax_; }
  void setLatMax(double value) { latMax_ = value; }

 private:
  // Each bound starts at 0, which is also the value a key missing from the JSON gives.
  double longMin_ = 0;
  double longMax_ = 0;
  double latMin_ = 0;
  double latMax_ = 0;
};
