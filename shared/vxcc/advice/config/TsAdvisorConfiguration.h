#pragma once

#include <cstdint>
#include <string>

// The advice configuration of one folder: sound-file or text-to-speech sentences,
// advice places and the measurement unit the sentences use.
class TsAdvisorConfiguration {
 public:
  // Takes the folder of the sound-file configuration; true when its files loaded.
  bool load(const std::string& folder);
  // Takes the folder of the text-to-speech configuration; true when it was accepted.
  bool setTextToSpeechConfigPath(const std::string& folder);
  // Loads the text-to-speech configuration from its folder; true when it loaded.
  bool loadTextToSpeech();
  // True when the advice places file loaded.
  bool reloadAdvicePlaces(const std::string& path);
  void setMeasurementUnit(int32_t unit) { measurementUnit_ = unit; }

  int32_t measurementUnit() const { return measurementUnit_; }
  const std::string& folder() const { return folder_; }
  const std::string& textToSpeechFolder() const { return textToSpeechFolder_; }
  // Whether the route builder marks route items shorter than shortSegmentLength() metres
  // as short; no configuration key sets them, so the check stays off.
  bool shortSegmentCheck() const { return shortSegmentCheck_; }
  int32_t shortSegmentLength() const { return shortSegmentLength_; }

 private:
  std::string folder_;
  std::string textToSpeechFolder_;
  int32_t measurementUnit_ = 2;
  bool shortSegmentCheck_ = false;
  int32_t shortSegmentLength_ = 0;
};
