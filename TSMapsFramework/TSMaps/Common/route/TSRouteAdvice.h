/*
 * Holds one turn advice as plain values: the distances and times to the advice and to the
 * destination, the image, sound files and text that present it, and the street and place it refers
 * to. It also holds the crossing geometry drawn in the image. Each field is filled separately
 * through its setter. Most numeric fields start at -1 and keep it until set.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSCrossingDescriptor.h"
#include "platform/location/Location.h"

// One turn advice of a route or of the running navigation.
class TSRouteAdvice {
 public:
  // Returns a fresh advice owned by a shared_ptr, with every field at its default.
  static std::shared_ptr<TSRouteAdvice> routeAdvice() { return std::make_shared<TSRouteAdvice>(); }

  int adviceID() const { return adviceID_; }
  void setAdviceID(int id) { adviceID_ = id; }
  int timeToDestination() const { return timeToDestination_; }
  void setTimeToDestination(int seconds) { timeToDestination_ = seconds; }
  int distanceToDestination() const { return distanceToDestination_; }
  void setDistanceToDestination(int metres) { distanceToDestination_ = metres; }
  int distanceToAdvice() const { return distanceToAdvice_; }
  void setDistanceToAdvice(int metres) { distanceToAdvice_ = metres; }
  int timeToAdvice() const { return timeToAdvice_; }
  void setTimeToAdvice(int seconds) { timeToAdvice_ = seconds; }
  // The PNG image that shows the advice.
  const std::string& visualAdviceFile() const { return visualAdviceFile_; }
  void setVisualAdviceFile(std::string path) { visualAdviceFile_ = std::move(path); }
  // The recorded sound files that speak the advice, in playing order.
  const std::vector<std::string>& audioFilePlaylist() const { return audioFilePlaylist_; }
  // The mutable overload lets a caller append sound files in place instead of rebuilding the whole
  // list through the setter.
  std::vector<std::string>& audioFilePlaylist() { return audioFilePlaylist_; }
  // Takes the list by value and moves it in, so a caller passing an rvalue hands over its storage
  // without copying the strings.
  void setAudioFilePlaylist(std::vector<std::string> playlist) {
    audioFilePlaylist_ = std::move(playlist);
  }
  // The advice as text for speech synthesis.
  const std::string& adviceInstruction() const { return adviceInstruction_; }
  void setAdviceInstruction(std::string instruction) {
    adviceInstruction_ = std::move(instruction);
  }
  const platform::Location& location() const { return location_; }
  void setLocation(platform::Location location) { location_ = location; }
  const std::string& streetName() const { return streetName_; }
  void setStreetName(std::string name) { streetName_ = std::move(name); }
  int streetType() const { return streetType_; }
  void setStreetType(int type) { streetType_ = type; }
  const std::string& countryCode() const { return countryCode_; }
  void setCountryCode(std::string code) { countryCode_ = std::move(code); }
  // The descriptor is shared, not copied, so a change made through the returned pointer is seen by
  // every holder. It stays null until a descriptor is set.
  const std::shared_ptr<TSCrossingDescriptor>& crossingDescriptor() const {
    return crossingDescriptor_;
  }
  void setCrossingDescriptor(std::shared_ptr<TSCrossingDescriptor> descriptor) {
    crossingDescriptor_ = std::move(descriptor);
  }
  // -1 when not told.
  int destinationSide() const { return destinationSide_; }
  void setDestinationSide(int side) { destinationSide_ = side; }
  int roadFunctionalClass() const { return roadFunctionalClass_; }
  void setRoadFunctionalClass(int functionalClass) { roadFunctionalClass_ = functionalClass; }
  int streetDirection() const { return streetDirection_; }
  void setStreetDirection(int direction) { streetDirection_ = direction; }

 private:
  // The id and the four distance and time fields keep -1 until their setters run. A real 0 metres
  // or 0 seconds can therefore be told apart from an unset value.
  int adviceID_ = -1;
  int timeToDestination_ = -1;
  int distanceToDestination_ = -1;
  int distanceToAdvice_ = -1;
  int timeToAdvice_ = -1;
  std::string visualAdviceFile_;
  std::vector<std::string> audioFilePlaylist_;
  std::string adviceInstruction_;
  platform::Location location_;
  std::string streetName_;
  int streetType_ = 0;
  std::string countryCode_;
  std::shared_ptr<TSCrossingDescriptor> crossingDescriptor_;
  int destinationSide_ = -1;
  int roadFunctionalClass_ = -1;
  int streetDirection_ = 0;
};
