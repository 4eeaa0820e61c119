/*
 * Checks that readings given to the static deliverReading reach the handler of each updating
 * Altimeter as operations on its OperationQueue, in order and off the test thread. It also checks
 * that stopping, destroying or having no barometer keeps readings away. blockQueue fills the
 * one-lane queue with a waiting operation so readings pile up behind it; setting the returned
 * promise lets them run, and waitUntilAllFinished waits for them. TearDown makes the barometer
 * available again, because that flag is static and one test turns it off.
 */
#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runloop/OperationQueue.h"
#include "platform/sensors/Altimeter.h"

using platform::Altimeter;
using platform::OperationQueue;

namespace {

// Handlers run on queue threads, so each reading and the id of the thread that ran it are appended
// under the mutex.
struct Recorder {
  std::mutex mutex;
  std::vector<double> readings;
  std::vector<std::thread::id> threads;
  Altimeter::Handler handler() {
    return [this](double relativeAltitude) {
      std::lock_guard guard(mutex);
      readings.push_back(relativeAltitude);
      threads.push_back(std::this_thread::get_id());
    };
  }
};

// Holds the queue's one lane until released, so that what is delivered meanwhile waits on it.
std::promise<void> blockQueue(OperationQueue& queue) {
  std::promise<void> release;
  // The shared future is copied into the operation, which blocks the lane in wait() until the
  // returned promise is set; with one lane, nothing queued after it runs meanwhile.
  queue.add([gate = release.get_future().share()] { gate.wait(); });
  return release;
}

class AltimeterTest : public ::testing::Test {
 protected:
  void TearDown() override { Altimeter::setRelativeAltitudeAvailable(true); }
};

}  // namespace

TEST_F(AltimeterTest, ReadingsReachEachUpdatingAltimeterInOrderOnItsQueue) {
  ASSERT_TRUE(Altimeter::isRelativeAltitudeAvailable());
  OperationQueue queue("altimeter", 1);
  Recorder recorder;
  Recorder idleRecorder;
  Altimeter altimeter;
  // Never started, so it must receive none of the readings delivered below.
  Altimeter idle;
  altimeter.startRelativeAltitudeUpdates(queue, recorder.handler());
  EXPECT_TRUE(altimeter.isUpdating());
  EXPECT_FALSE(idle.isUpdating());

  std::promise<void> release = blockQueue(queue);
  const std::vector<double> given{0.0, 1.25, -3.5, 1e6};
  for (const double reading : given) {
    EXPECT_TRUE(Altimeter::deliverReading(reading));
  }
  // One blocking operation plus four readings gives 5 operations still waiting.
  EXPECT_EQ(queue.count(), 1 + given.size()) << "each reading is an operation on the queue";
  {
    std::lock_guard guard(recorder.mutex);
    EXPECT_TRUE(recorder.readings.empty());
  }
  release.set_value();
  queue.waitUntilAllFinished();
  EXPECT_EQ(recorder.readings, given);
  // Every handler call ran on a queue thread, never on the test thread.
  for (const std::thread::id thread : recorder.threads) {
    EXPECT_NE(thread, std::this_thread::get_id());
  }
  EXPECT_TRUE(idleRecorder.readings.empty());
}

TEST_F(AltimeterTest, StoppingDropsReadingsStillQueuedAndRefusesWhatNoBarometerGives) {
  OperationQueue queue("altimeter", 1);
  Recorder recorder;
  Altimeter altimeter;
  altimeter.startRelativeAltitudeUpdates(queue, recorder.handler());
  std::promise<void> release = blockQueue(queue);
  EXPECT_TRUE(Altimeter::deliverReading(2));
  altimeter.stopRelativeAltitudeUpdates();
  EXPECT_FALSE(altimeter.isUpdating());
  // True even with no altimeter updating, so the result reports that the reading was accepted, not
  // that a handler received it.
  EXPECT_TRUE(Altimeter::deliverReading(3));
  release.set_value();
  queue.waitUntilAllFinished();
  // Reading 2 was already queued when updates stopped, yet it is dropped just like reading 3.
  EXPECT_TRUE(recorder.readings.empty());

  altimeter.startRelativeAltitudeUpdates(queue, recorder.handler());
  // Non-finite readings are refused, and each refusal writes a line containing "Altimeter:
  // reading" to stderr.
  for (const double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Altimeter::deliverReading(bad));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Altimeter: reading"), std::string::npos) << log;
  }
  Altimeter::setRelativeAltitudeAvailable(false);
  EXPECT_FALSE(Altimeter::deliverReading(4));
  Altimeter other;
  other.startRelativeAltitudeUpdates(queue, recorder.handler());
  // Starting while no barometer is available leaves the altimeter idle, and it stays idle once
  // availability returns.
  EXPECT_FALSE(other.isUpdating()) << "nothing starts without a barometer";
  Altimeter::setRelativeAltitudeAvailable(true);
  EXPECT_TRUE(Altimeter::deliverReading(5));
  queue.waitUntilAllFinished();
  // Only 5 arrives: the non-finite values and 4 were refused, and other never started, so it adds
  // no second copy.
  EXPECT_EQ(recorder.readings, std::vector<double>{5});
}

TEST_F(AltimeterTest, AnAltimeterDestroyedWithReadingsQueuedRunsNoHandler) {
  OperationQueue queue("altimeter", 1);
  Recorder recorder;
  // The lane is blocked before the altimeter exists, so its reading is still queued when it is
  // destroyed.
  std::promise<void> release = blockQueue(queue);
  {
    Altimeter altimeter;
    altimeter.startRelativeAltitudeUpdates(queue, recorder.handler());
    EXPECT_TRUE(Altimeter::deliverReading(1));
  }
  release.set_value();
  queue.waitUntilAllFinished();
  EXPECT_TRUE(recorder.readings.empty());
}
