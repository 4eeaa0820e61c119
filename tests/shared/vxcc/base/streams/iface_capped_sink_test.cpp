/*
 * Checks that CappedSink forwards bytes to a target sink until a byte limit is reached. A write
 * that would cross the limit is refused whole, and every later write and close then fails.
 * Reservations are clipped to the room left. StringSink records the bytes and the last reservation
 * that reach it.
 */
#include "shared/vxcc/base/streams/CappedSink.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/vxcc/base/codecs/DecodeLimits.h"

namespace {

class StringSink : public ConsumeInterface {
 public:
  bool close() override { return true; }
  bool reserve(uint32_t size) override {
    reserved = size;
    return true;
  }
  bool consume(const void* data, size_t length) override {
    bytes.append(static_cast<const char*>(data), length);
    return true;
  }
  std::string bytes;
  uint32_t reserved = 0;
};

TEST(CappedSinkTest, PassesBytesUpToTheLimitAndRefusesTheRest) {
  StringSink target;
  CappedSink capped(target, 10);
  EXPECT_TRUE(capped.consume("12345", 5));
  EXPECT_TRUE(capped.consume("67890", 5));
  EXPECT_TRUE(capped.close());
  // Ten bytes have already passed, so one more would cross the limit of 10. From here on, close
  // also reports failure.
  EXPECT_FALSE(capped.consume("x", 1));
  EXPECT_TRUE(capped.overLimit());
  EXPECT_FALSE(capped.close());
  EXPECT_EQ(target.bytes, "1234567890");
}

TEST(CappedSinkTest, WriteCrossingTheLimitIsRefusedWholeAndForGood) {
  StringSink target;
  CappedSink capped(target, 8);
  EXPECT_TRUE(capped.consume("1234", 4));
  // 4 + 5 = 9 exceeds 8, so none of the five bytes pass, and even a single byte that would fit is
  // refused afterwards.
  EXPECT_FALSE(capped.consume("56789", 5));
  EXPECT_FALSE(capped.consume("5", 1));
  EXPECT_EQ(target.bytes, "1234");
  EXPECT_EQ(capped.bytesPassed(), 4u);
}

TEST(CappedSinkTest, ReservationIsClippedToTheRoomLeft) {
  StringSink target;
  CappedSink capped(target, DecodeLimits::kMapVersionListBytes);
  // A request of 0xFFFFFFFF still succeeds, but only the limit reaches the target.
  EXPECT_TRUE(capped.reserve(0xFFFFFFFFu));
  EXPECT_EQ(target.reserved, DecodeLimits::kMapVersionListBytes);
}

}  // namespace
