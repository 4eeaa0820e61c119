#pragma once

#include <cstdint>
#include <string>

// A piece of a traffic segment between two offsets, and its speed.
class TSTrafficSubSegment {
 public:
  int32_t offset1() const { return offset1_; }
  void setOffset1(int32_t offset) { offset1_ = offset; }
  int32_t offset2() const { return offset2_; }
  void setOffset2(int32_t offset) { offset2_ = offset; }
  int32_t speed() const { return speed_; }
  void setSpeed(int32_t speed) { speed_ = speed; }

  std::string description() const;

 private:
  int32_t offset1_ = 0;
  int32_t offset2_ = 0;
  int32_t speed_ = 0;
};
