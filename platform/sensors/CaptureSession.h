#pragma once

namespace platform {

// A camera capture session: the flow of pictures from a camera to its outputs.
// This machine has no such device: the object is only held, and does nothing.
class CaptureSession {
 public:
  CaptureSession();
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;
};

}  // namespace platform
