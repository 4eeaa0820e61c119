#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSCrossingDescriptor.h"
#include "TSMapsFramework/TSMaps/Common/route/TSVisualAdviceConfiguration.h"
#include "platform/ui/toolkit/Image.h"

// The navigation values last told to the navigation delegate, so that each engine report
// is compared with them and only changes are told; and the pictures of two junctions a
// caller puts in. A new state holds zeros and nothing; its owner calls resetValues at once.
//
// Every accessor takes a mutex of the state's own, since the status updater reads and
// writes the values from its navigation queue, the main queue and the engine's threads.
// Rendering holds a separate lock, so that values stay readable while a picture is drawn.
class TSRouteState {
 public:
  static constexpr int32_t kUnsetNumber = 2147483647;

  // Every value but those a new report always brings (distances and times to the
  // destination and the advice, the next and second street names, isLastAdvice, isInTown)
  // back to a value that no first report equals.
  void resetValues();

  // The picture of firstCrossingDescriptor in the colours, written to
  // "firstVisualAdvisorImage.png" in the documents folder; none without a descriptor or
  // when the engine draws nothing. Any thread; calls on one state run one at a time.
  std::shared_ptr<const platform::Image> firstVisualAdviceImageWithColor(
      const TSVisualAdviceConfiguration& colors);
  // The same for secondCrossingDescriptor and "secondVisualAdvisorImage.png".
  std::shared_ptr<const platform::Image> secondVisualAdviceImageWithColor(
      const TSVisualAdviceConfiguration& colors);

  int32_t adviceID() const { return read(adviceID_); }
  void setAdviceID(int32_t id) { write(adviceID_, id); }
  // Metres.
  int32_t distanceToDestination() const { return read(distanceToDestination_); }
  void setDistanceToDestination(int32_t metres) { write(distanceToDestination_, metres); }
  // Seconds.
  int32_t timeToDestination() const { return read(timeToDestination_); }
  void setTimeToDestination(int32_t seconds) { write(timeToDestination_, seconds); }
  std::optional<std::string> currentStreetName() const { return read(currentStreetName_); }
  void setCurrentStreetName(std::optional<std::string> name) {
    write(currentStreetName_, std::move(name));
  }
  // The street after the current advice.
  std::optional<std::string> nextStreetName() const { return read(nextStreetName_); }
  void setNextStreetName(std::optional<std::string> name) {
    write(nextStreetName_, std::move(name));
  }
  // The street after the next advice.
  std::optional<std::string> secondStreetName() const { return read(secondStreetName_); }
  void setSecondStreetName(std::optional<std::string> name) {
    write(secondStreetName_, std::move(name));
  }
  int32_t currentStreetType() const { return read(currentStreetType_); }
  void setCurrentStreetType(int32_t type) { write(currentStreetType_, type); }
  int32_t nextStreetType() const { return read(nextStreetType_); }
  void setNextStreetType(int32_t type) { write(nextStreetType_, type); }
  int32_t secondStreetType() const { return read(secondStreetType_); }
  void setSecondStreetType(int32_t type) { write(secondStreetType_, type); }
  std::optional<std::string> countryCode() const { return read(countryCode_); }
  void setCountryCode(std::optional<std::string> code) { write(countryCode_, std::move(code)); }
  // The last sound-file list of a new advice.
  std::vector<std::string> audioFilesFiltered() const { return read(audioFilesFiltered_); }
  void setAudioFilesFiltered(std::vector<std::string> files) {
    write(audioFilesFiltered_, std::move(files));
  }
  // The last sound-file list of the current advice.
  std::vector<std::string> audioFilesUnfiltered() const { return read(audioFilesUnfiltered_); }
  void setAudioFilesUnfiltered(std::vector<std::string> files) {
    write(audioFilesUnfiltered_, std::move(files));
  }
  std::optional<std::string> currentVisualAdvicePath() const {
    return read(currentVisualAdvicePath_);
  }
  void setCurrentVisualAdvicePath(std::optional<std::string> path) {
    write(currentVisualAdvicePath_, std::move(path));
  }
  // Metres to the current advice.
  int32_t currentVisualAdviceDistance() const { return read(currentVisualAdviceDistance_); }
  void setCurrentVisualAdviceDistance(int32_t metres) {
    write(currentVisualAdviceDistance_, metres);
  }
  std::optional<std::string> secondaryVisualAdvicePath() const {
    return read(secondaryVisualAdvicePath_);
  }
  void setSecondaryVisualAdvicePath(std::optional<std::string> path) {
    write(secondaryVisualAdvicePath_, std::move(path));
  }
  // Metres to the next advice.
  int32_t secondaryVisualAdviceDistance() const { return read(secondaryVisualAdviceDistance_); }
  void setSecondaryVisualAdviceDistance(int32_t metres) {
    write(secondaryVisualAdviceDistance_, metres);
  }
  bool isLastAdvice() const { return read(isLastAdvice_); }
  void setIsLastAdvice(bool last) { write(isLastAdvice_, last); }
  double currentVisualAdviceDistancePercent() const {
    return read(currentVisualAdviceDistancePercent_);
  }
  void setCurrentVisualAdviceDistancePercent(double percent) {
    write(currentVisualAdviceDistancePercent_, percent);
  }
  // In the engine's unit.
  double currentSpeed() const { return read(currentSpeed_); }
  void setCurrentSpeed(double speed) { write(currentSpeed_, speed); }
  double currentSpeedLimit() const { return read(currentSpeedLimit_); }
  void setCurrentSpeedLimit(double limit) { write(currentSpeedLimit_, limit); }
  bool isInTown() const { return read(isInTown_); }
  void setIsInTown(bool inTown) { write(isInTown_, inTown); }
  // The junctions of the two pictures; set only by a caller of this class.
  std::shared_ptr<TSCrossingDescriptor> firstCrossingDescriptor() const {
    return read(firstCrossingDescriptor_);
  }
  void setFirstCrossingDescriptor(std::shared_ptr<TSCrossingDescriptor> descriptor) {
    write(firstCrossingDescriptor_, std::move(descriptor));
  }
  std::shared_ptr<TSCrossingDescriptor> secondCrossingDescriptor() const {
    return read(secondCrossingDescriptor_);
  }
  void setSecondCrossingDescriptor(std::shared_ptr<TSCrossingDescriptor> descriptor) {
    write(secondCrossingDescriptor_, std::move(descriptor));
  }
  std::optional<std::string> exitNumber() const { return read(exitNumber_); }
  void setExitNumber(std::optional<std::string> number) { write(exitNumber_, std::move(number)); }
  std::optional<std::string> currentAdviceInstruction() const {
    return read(currentAdviceInstruction_);
  }
  void setCurrentAdviceInstruction(std::optional<std::string> instruction) {
    write(currentAdviceInstruction_, std::move(instruction));
  }
  std::optional<std::string> nextAdviceInstruction() const { return read(nextAdviceInstruction_); }
  void setNextAdviceInstruction(std::optional<std::string> instruction) {
    write(nextAdviceInstruction_, std::move(instruction));
  }

 private:
  template <typename Value>
  Value read(const Value& field) const {
    std::lock_guard guard(valuesMutex_);
    return field;
  }
  template <typename Value>
  void write(Value& field, Value value) {
    std::lock_guard guard(valuesMutex_);
    field = std::move(value);
  }

  std::shared_ptr<const platform::Image> visualAdviceImage(
      const char* queueName, const std::shared_ptr<TSCrossingDescriptor>& descriptor,
      const char* fileName, const TSVisualAdviceConfiguration& colors);

  mutable std::mutex valuesMutex_;
  // Serialises the pictures of this state.
  std::recursive_mutex imageLock_;

  int32_t adviceID_ = 0;
  int32_t distanceToDestination_ = 0;
  int32_t timeToDestination_ = 0;
  std::optional<std::string> currentStreetName_;
  std::optional<std::string> nextStreetName_;
  std::optional<std::string> secondStreetName_;
  int32_t currentStreetType_ = 0;
  int32_t nextStreetType_ = 0;
  int32_t secondStreetType_ = 0;
  std::optional<std::string> countryCode_;
  std::vector<std::string> audioFilesFiltered_;
  std::vector<std::string> audioFilesUnfiltered_;
  std::optional<std::string> currentVisualAdvicePath_;
  int32_t currentVisualAdviceDistance_ = 0;
  std::optional<std::string> secondaryVisualAdvicePath_;
  int32_t secondaryVisualAdviceDistance_ = 0;
  bool isLastAdvice_ = false;
  double currentVisualAdviceDistancePercent_ = 0;
  double currentSpeed_ = 0;
  double currentSpeedLimit_ = 0;
  bool isInTown_ = false;
  std::shared_ptr<TSCrossingDescriptor> firstCrossingDescriptor_;
  std::shared_ptr<TSCrossingDescriptor> secondCrossingDescriptor_;
  std::optional<std::string> exitNumber_;
  std::optional<std::string> currentAdviceInstruction_;
  std::optional<std::string> nextAdviceInstruction_;
};
