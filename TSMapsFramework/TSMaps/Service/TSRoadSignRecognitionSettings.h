#pragma once

#include <memory>

// The parameters of a road-sign recognition run: the kind of recognition, the country whose
// signs are looked for, and the share of the camera picture's width and height that one
// image tile covers.
class TSRoadSignRecognitionSettings {
 public:
  static std::shared_ptr<TSRoadSignRecognitionSettings> settings() {
    return std::make_shared<TSRoadSignRecognitionSettings>();
  }

  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  int countryCode() const { return countryCode_; }
  void setCountryCode(int code) { countryCode_ = code; }
  float imageTileWidthFactor() const { return imageTileWidthFactor_; }
  void setImageTileWidthFactor(float factor) { imageTileWidthFactor_ = factor; }
  float imageTileHeightFactor() const { return imageTileHeightFactor_; }
  void setImageTileHeightFactor(float factor) { imageTileHeightFactor_ = factor; }

 private:
  int type_ = 0;
  int countryCode_ = 27;
  float imageTileWidthFactor_ = 0.5f;
  float imageTileHeightFactor_ = 0.5f;
};
