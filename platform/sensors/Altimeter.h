#pragma once

#include <functional>
#include <memory>

#include "platform/runloop/OperationQueue.h"

namespace platform {

// Relative altitude from the device's barometer: metres above or below where the updates
// started. This machine has no barometer: readings are given
// with deliverReading (by tests and the desktop driver) from any thread, and reach each
// altimeter that is updating, as an operation on the queue its updates were started on, in
// the order given.
class Altimeter {
 public:
  using Handler = std::function<void(double relativeAltitude)>;

  Altimeter();
  ~Altimeter();
  Altimeter(const Altimeter&) = delete;
  Altimeter& operator=(const Altimeter&) = delete;

  // Whether the device offers relative altitude; on at process start. The host and tests
  // switch it, as a device with or without a barometer.
  static bool isRelativeAltitudeAvailable();
  static void setRelativeAltitudeAvailable(bool available);

  // Runs the handler for every reading on the queue, which must outlive the updates or see
  // them stopped first. Starting again replaces the queue and handler. Nothing starts while
  // relative altitude is not available. Once the updates stop (or restart, or the altimeter
  // is destroyed), a reading queued and not yet run reaches no handler.
  void startRelativeAltitudeUpdates(OperationQueue& queue, Handler handler);
  void stopRelativeAltitudeUpdates();
  bool isUpdating() const;

  // A reading that is NaN or infinite is refused with a line on stderr (false); while
  // relative altitude is not available nothing is delivered (false, no line).
  static bool deliverReading(double relativeAltitude);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
