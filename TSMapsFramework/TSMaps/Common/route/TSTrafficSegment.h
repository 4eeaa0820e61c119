/*
 * Holds one traffic segment as plain values with setters: its provider code, a closed flag, the
 * current and reference speeds and a speed bucket, all zero or false until set.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSTrafficSubSegment.h"

// A road segment of traffic given by the application, in the traffic provider's numbering.
class TSTrafficSegment {
 public:
  using SubSegments = std::vector<std::shared_ptr<TSTrafficSubSegment>>;

  int32_t code() const { return code_; }
  void setCode(int32_t code) { code_ = code; }
  bool isClosed() const { return closed_; }
  void setClosed(bool closed) { closed_ = closed; }
  int32_t speed() const { return speed_; }
  void setSpeed(int32_t speed) { speed_ = speed; }
  int32_t referenceSpeed() const { return referenceSpeed_; }
  void setReferenceSpeed(int32_t speed) { referenceSpeed_ = speed; }
  int32_t speedBucket() const { return speedBucket_; }
  void setSpeedBucket(int32_t bucket) { speedBucket_ = bucket; }
  // nullopt means no sub-segment list was set, which differs from a list that was set but is
  // empty. The pieces are held by shared pointer, so every holder sees the same objects.
  const std::optional<SubSegments>& subSegments() const { return subSegments_; }
  void setSubSegments(std::optional<SubSegments> subSegments) {
    subSegments_ = std::move(subSegments);
  }

  std::string description() const;

 private:
  int32_t code_ = 0;
  bool closed_ = false;
  int32_t speed_ = 0;
  int32_t referenceSpeed_ = 0;
  int32_t speedBucket_ = 0;
  std::optional<SubSegments> subSegments_;
};
