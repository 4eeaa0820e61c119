/*
 * AnimationObject and AnimationController tests run on a hand clock, a double of microseconds that
 * the controller reads through a lambda, so each test sets time by moving `now` and then calls
 * advance or tick. The tests cover key-frame interpolation over whole elapsed milliseconds, the
 * end of an animation and its loop, refusals when adding, redraws only near the visible box,
 * finish callbacks run outside the locks, the marker pulse and custom place arrivals. An animation
 * that ends stays listed, and the next tick removes it.
 */
#include "shared/vxcc/items/animation/AnimationController.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"

namespace {

// The controller on a hand clock (microseconds), with a marker and a visible box.
struct ControllerFixture {
  // Microseconds, starting well above zero; nothing advances time except changes to this field.
  double now = 1'000'000.0;
  // Read by the markerPosition callback; a pulse starts at this point, so its positionX is 1000.
  double markerX = 1000.0;
  double markerY = 1000.0;
  AnimationController controller;

  // The fixture passes `this` as the owner and captures it in the clock, so a ControllerFixture
  // must stay where it was built and must not be copied or moved.
  ControllerFixture() : controller(this, callbacks(), [this] { return now; }) {
    // The box 0..2000 is the one the redraw cases enlarge; a tick needs a valid view to advance
    // anything.
    controller.setVisibleArea(MercatorBox{0, 0, 2000, 2000});
  }

  // The callback gets the owner as a void pointer and casts it back to the fixture to read the
  // marker's coordinates.
  static AnimationController::Callbacks callbacks() {
    AnimationController::Callbacks record;
    record.markerPosition = [](void* owner, double& x, double& y) {
      auto* self = static_cast<ControllerFixture*>(owner);
      x = self->markerX;
      y = self->markerY;
    };
    return record;
  }

  void passMilliseconds(double ms) { now += ms * 1000.0; }
};

// Each key-frame holds `values` copies of one value; AddRefusals shows that key-frames whose value
// counts differ are refused together.
AnimationKeyFrame frame(float scale, uint32_t duration, std::size_t values = 1) {
  AnimationKeyFrame keyFrame;
  keyFrame.values.assign(values, AnimationValue{scale, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}});
  keyFrame.duration = duration;
  return keyFrame;
}

// The scale goes from 0 to 10; with the default 100 ms each the total is 200 ms, and halfway
// through the first key-frame the scale is 5.
std::shared_ptr<AnimationObject> twoStops(bool loop, uint32_t first = 100, uint32_t second = 100) {
  auto object = std::make_shared<AnimationObject>(AnimationObject::kCustomPlace, 1, 0, loop);
  object->addKeyFrame(frame(0.0f, first));
  object->addKeyFrame(frame(10.0f, second));
  return object;
}

// at() throws on an empty value list instead of reading past it.
float scaleOf(const AnimationObject& object) {
  return object.currentCopy().values.at(0).scale;
}

// Type 3 is the only animation type these tests start; the colour's alpha of 0.5 is where the
// pulse's alpha ends while it grows.
VXCCPAnimationInfo pulseInfo(uint32_t duration, uint32_t fadeOut, bool continuous = false) {
  VXCCPAnimationInfo info;
  info.animationType = 3;
  info.duration = duration;
  info.fadeOutTime = fadeOut;
  info.continuous = continuous;
  info.span = 3.0f;
  info.color = {0.2f, 0.4f, 0.6f, 0.5f};
  return info;
}

// The payload's subject id is what finish callbacks record and what stopCustomPoiAnimation
// matches.
struct PlaceCopy : AnimationPayload {
  explicit PlaceCopy(int32_t id) : id(id) {}
  int32_t subjectId() const override { return id; }
  int32_t id;
};

TEST(AnimationObject, AdvanceSteps) {
  ControllerFixture f;
  auto object = twoStops(false);
  ASSERT_TRUE(f.controller.add(object));
  // Less than a microsecond passes nothing.
  EXPECT_EQ(object->advance(f.now + 0.5), 0);
  // No whole millisecond passed, so the last update time stays where it was.
  EXPECT_DOUBLE_EQ(object->lastUpdate(), f.now);
  // Whole milliseconds only: 50.7 ms count 50, so the fraction is 0.5.
  f.passMilliseconds(50.7);
  // advance returns 1 when it moved the animation.
  EXPECT_EQ(object->advance(f.now), 1);
  EXPECT_EQ(object->elapsed(), 50u);
  EXPECT_FLOAT_EQ(scaleOf(*object), 5.0f);
  // Past the total without loop: idle, elapsed 0, the last values kept.
  f.passMilliseconds(170);
  EXPECT_EQ(object->advance(f.now), 1);
  EXPECT_FALSE(object->isRunning());
  EXPECT_EQ(object->elapsed(), 0u);
  EXPECT_FLOAT_EQ(scaleOf(*object), 5.0f);
}

TEST(AnimationObject, LoopWrapsAtTheTotal) {
  ControllerFixture f;
  auto object = twoStops(true);
  ASSERT_TRUE(f.controller.add(object));
  // Elapsed = total: the last key-frame toward the first at fraction 1.
  f.passMilliseconds(200);
  object->advance(f.now);
  EXPECT_TRUE(object->isRunning());
  EXPECT_FLOAT_EQ(scaleOf(*object), 0.0f);
  // Just above the total it starts again near the first key-frame.
  f.passMilliseconds(10);
  object->advance(f.now);
  // 210 ms minus the 200 ms total leaves 10 ms, a tenth of the first key-frame from 0 toward 10,
  // so the scale is 1.
  EXPECT_EQ(object->elapsed(), 10u);
  EXPECT_FLOAT_EQ(scaleOf(*object), 1.0f);
}

TEST(AnimationObject, ZeroDurationKeyFrameIsPassedWhole) {
  ControllerFixture f;
  auto object = std::make_shared<AnimationObject>(AnimationObject::kCustomPlace, 1, 0, false);
  object->addKeyFrame(frame(2.0f, 0));
  object->addKeyFrame(frame(4.0f, 10));
  ASSERT_TRUE(f.controller.add(object));
  // Elapsed 0 lies in the first key-frame, of no length: fraction 1, not a division by 0.
  f.now += 1.0;
  EXPECT_EQ(object->advance(f.now), 1);
  // Scale 4 is the first key-frame's target at fraction 1.
  EXPECT_FLOAT_EQ(scaleOf(*object), 4.0f);
}

TEST(AnimationController, AddRefusals) {
  ControllerFixture f;
  EXPECT_FALSE(f.controller.add(nullptr));
  auto listed = twoStops(false);
  ASSERT_TRUE(f.controller.add(listed));
  // An object that is already listed is refused.
  EXPECT_FALSE(f.controller.add(listed));
  // A running object takes no more key-frames.
  EXPECT_FALSE(listed->addKeyFrame(frame(1.0f, 10)));
  auto unequal = std::make_shared<AnimationObject>(AnimationObject::kCustomPlace, 1, 0, false);
  unequal->addKeyFrame(frame(1.0f, 10, 1));
  unequal->addKeyFrame(frame(1.0f, 10, 2));
  // The two key-frames hold one value and two values.
  EXPECT_FALSE(f.controller.add(unequal));
  // A looping animation of no length would divide by 0 at its wrap.
  EXPECT_FALSE(f.controller.add(twoStops(true, 0, 0)));
  // Only the first object was listed.
  EXPECT_EQ(f.controller.animationCount(), 1u);
}

TEST(AnimationController, TickAdvancesOnlyWithAValidView) {
  ControllerFixture f;
  auto object = twoStops(false);
  object->setPosition(1000, 1000);
  ASSERT_TRUE(f.controller.add(object));
  // An empty box counts as no valid view.
  f.controller.setVisibleArea(MercatorBox{});
  f.passMilliseconds(50);
  EXPECT_FALSE(f.controller.tick());
  EXPECT_EQ(object->elapsed(), 0u);
  f.controller.setVisibleArea(MercatorBox{0, 0, 2000, 2000});
  EXPECT_TRUE(f.controller.tick());
  // Time held back while the view was invalid is not lost: the whole 50 ms count at the next valid
  // tick.
  EXPECT_EQ(object->elapsed(), 50u);
}

TEST(AnimationController, RedrawOnlyNearTheView) {
  struct Case {
    int32_t x;
    int32_t y;
    bool redraw;
  };
  // The box 0..2000 enlarged 1.25 times: -250..2250, bounds inclusive; (0, 0) is nowhere.
  const Case cases[] = {{1000, 1000, true},   {2250, 1000, true}, {2251, 1000, false},
                        {-250, -250, true},   {-251, 0, false},   {0, 0, false},
                        {50000, 50000, false}};
  for (const Case& c : cases) {
    ControllerFixture f;
    auto object = twoStops(false);
    object->setPosition(c.x, c.y);
    ASSERT_TRUE(f.controller.add(object));
    f.passMilliseconds(10);
    // tick's result says whether a redraw is needed; the elapsed time advances whether or not the
    // object is near.
    EXPECT_EQ(f.controller.tick(), c.redraw) << c.x << ", " << c.y;
    EXPECT_EQ(object->elapsed(), 10u);
  }
}

// Finish callbacks run after every lock is released: one that takes the controller's list
// lock (through add) does not block.
struct FinishFixture {
  double now = 1'000'000.0;
  std::vector<int32_t> finished;
  // Listed by the first finish callback, and the only object left afterwards.
  std::shared_ptr<AnimationObject> followUp = twoStops(false);
  AnimationController* controller = nullptr;
};

TEST(AnimationController, IdleObjectsLeaveInOnePassAndFinishOutsideTheLocks) {
  FinishFixture f;
  const AnimationObject::FinishFunction finish = [](AnimationObject& object, void* owner) {
    auto* self = static_cast<FinishFixture*>(owner);
    self->finished.push_back(object.payload()->subjectId());
    EXPECT_FALSE(object.isListed());
    // Only the first finish can list it; the others find it listed.
    EXPECT_EQ(self->controller->add(self->followUp), self->finished.size() == 1);
  };
  // Empty callbacks give no marker position; the owner is the FinishFixture the callback casts
  // back.
  AnimationController controller(&f, {}, [&f] { return f.now; });
  controller.setVisibleArea(MercatorBox{0, 0, 2000, 2000});
  // Set after construction, since the controller itself takes &f as its owner.
  f.controller = &controller;
  std::vector<std::shared_ptr<AnimationObject>> objects;
  for (int32_t id = 1; id <= 3; ++id) {
    auto object = twoStops(false, 10, 10);
    object->setCallbacks(nullptr, finish);
    object->setPayload(std::make_unique<PlaceCopy>(id));
    ASSERT_TRUE(controller.add(object));
    objects.push_back(object);
  }
  // Ends all three; they stay listed until the next tick.
  f.now += 30'000.0;
  controller.tick();
  EXPECT_EQ(controller.animationCount(), 3u);
  f.now += 1'000.0;
  controller.tick();
  EXPECT_EQ(f.finished, (std::vector<int32_t>{1, 2, 3}));
  // The three finished objects leave in one tick, in the order they were added; the follow-up
  // added during the first finish is the one left.
  EXPECT_EQ(controller.animationCount(), 1u);
}

TEST(AnimationController, MarkerPulse) {
  ControllerFixture f;
  // With no pulse started, stopping returns 0.
  EXPECT_EQ(f.controller.stopCcpAnimation(), 0);
  ASSERT_EQ(f.controller.startCcpAnimation(pulseInfo(100, 50)), 1);
  auto pulse = f.controller.snapshot().at(0);
  EXPECT_EQ(pulse->positionX(), 1000);
  // Grows for duration, alpha from 1 to the colour's.
  f.passMilliseconds(50);
  f.controller.tick();
  AnimationValue value = pulse->currentCopy().values.at(0);
  EXPECT_FLOAT_EQ(value.scale, 2.0f);
  // Halfway through the 100 ms duration the alpha is halfway from 1 to 0.5.
  EXPECT_FLOAT_EQ(value.color[3], 0.75f);
  EXPECT_FLOAT_EQ(value.color[0], 0.2f);
  // Returns in fadeOutTime.
  f.passMilliseconds(75);
  f.controller.tick();
  value = pulse->currentCopy().values.at(0);
  EXPECT_FLOAT_EQ(value.scale, 2.0f);
  EXPECT_FLOAT_EQ(value.color[3], 0.75f);
  EXPECT_TRUE(f.controller.ccpAnimationRunning());
  // Ends, then the next tick removes it.
  f.passMilliseconds(26);
  f.controller.tick();
  EXPECT_FALSE(pulse->isRunning());
  EXPECT_FALSE(f.controller.ccpAnimationRunning());
  EXPECT_EQ(f.controller.animationCount(), 1u);
  f.passMilliseconds(1);
  f.controller.tick();
  EXPECT_EQ(f.controller.animationCount(), 0u);
  // Ended, still 1.
  EXPECT_EQ(f.controller.stopCcpAnimation(), 1);
}

TEST(AnimationController, PulseRefusalsLeaveTheRunningPulse) {
  ControllerFixture f;
  ASSERT_EQ(f.controller.startCcpAnimation(pulseInfo(100, 100, true)), 1);
  VXCCPAnimationInfo otherType = pulseInfo(100, 100);
  // An animation type other than 3 is refused.
  otherType.animationType = 4;
  EXPECT_EQ(f.controller.startCcpAnimation(otherType), 0);
  // A continuous pulse of no length is refused.
  EXPECT_EQ(f.controller.startCcpAnimation(pulseInfo(0, 0, true)), 0);
  EXPECT_TRUE(f.controller.ccpAnimationRunning());
  EXPECT_EQ(f.controller.animationCount(), 1u);
}

TEST(AnimationController, SecondPulseStopsTheFirst) {
  ControllerFixture f;
  ASSERT_EQ(f.controller.startCcpAnimation(pulseInfo(100, 100, true)), 1);
  auto first = f.controller.snapshot().at(0);
  ASSERT_EQ(f.controller.startCcpAnimation(pulseInfo(100, 100, true)), 1);
  EXPECT_FALSE(first->isRunning());
  // The stopped first pulse stays listed until the next tick.
  EXPECT_EQ(f.controller.animationCount(), 2u);
  f.passMilliseconds(10);
  f.controller.tick();
  EXPECT_EQ(f.controller.animationCount(), 1u);
  EXPECT_TRUE(f.controller.ccpAnimationRunning());
}

TEST(AnimationController, PulseOfNoLengthEndsAtTheNextTick) {
  ControllerFixture f;
  // A pulse of no length that is not continuous is accepted.
  ASSERT_EQ(f.controller.startCcpAnimation(pulseInfo(0, 0)), 1);
  f.passMilliseconds(1);
  f.controller.tick();
  EXPECT_FALSE(f.controller.ccpAnimationRunning());
}

TEST(AnimationController, CustomPlaceArrivals) {
  struct Case {
    int32_t type;
    int32_t duration;
    bool started;
    float firstScale;
    float firstVertical;
  };
  // Types 1 and 2 start with different first values; types 3 and -1 are refused; a duration of -50
  // starts like one of 0.
  const Case cases[] = {{1, 100, true, 1.0f, -0.2f},
                        {2, 100, true, 0.1f, 1.0f},
                        {3, 100, false, 0.0f, 0.0f},
                        {-1, 100, false, 0.0f, 0.0f},
                        {1, -50, true, 1.0f, -0.2f}};
  for (const Case& c : cases) {
    ControllerFixture f;
    const bool started = f.controller.startCustomPoiAnimation(std::make_unique<PlaceCopy>(7),
                                                              c.type, 0, c.duration, 10.5, 20.5);
    ASSERT_EQ(started, c.started) << "type " << c.type;
    if (!started) {
      continue;
    }
    auto object = f.controller.snapshot().at(0);
    const AnimationValue value = object->currentCopy().values.at(0);
    EXPECT_FLOAT_EQ(value.scale, c.firstScale);
    EXPECT_FLOAT_EQ(value.verticalFactor, c.firstVertical);
    // The total is the duration, with a negative one counted as 0, plus 20 ms: 120 for 100 and 20
    // for -50.
    EXPECT_EQ(object->total(), static_cast<uint32_t>(std::max(0, c.duration)) + 20u);
    // The coordinates 10.5 and 20.5 become the integer positions 10 and 20.
    EXPECT_EQ(object->positionX(), 10);
    EXPECT_EQ(object->positionY(), 20);
  }
}

TEST(AnimationController, StoppedArrivalIsMarkedDeleted) {
  ControllerFixture f;
  ASSERT_TRUE(
      f.controller.startCustomPoiAnimation(std::make_unique<PlaceCopy>(7), 1, 0, 100, 0, 0));
  // No arrival has subject id 8.
  EXPECT_FALSE(f.controller.stopCustomPoiAnimation(8));
  EXPECT_TRUE(f.controller.stopCustomPoiAnimation(7));
  // A stopped arrival stays listed and is only marked through its payload.
  auto object = f.controller.snapshot().at(0);
  EXPECT_FALSE(object->isRunning());
  EXPECT_TRUE(object->payload()->deleted.load());
}

TEST(AnimationController, DrawAllDrawsIdleObjectsToo) {
  ControllerFixture f;
  // The draw lambda captures nothing, so the counter is a static; it is reset first because a
  // static keeps its value between runs.
  static int draws = 0;
  draws = 0;
  // The total is 2 ms, so 5 ms ends the animation before drawAll.
  auto object = twoStops(false, 1, 1);
  object->setCallbacks([](const std::shared_ptr<AnimationObject>&, void*) { ++draws; }, nullptr);
  ASSERT_TRUE(f.controller.add(object));
  f.passMilliseconds(5);
  f.controller.tick();
  ASSERT_FALSE(object->isRunning());
  f.controller.drawAll();
  // drawAll draws the idle object once.
  EXPECT_EQ(draws, 1);
}

}  // namespace
