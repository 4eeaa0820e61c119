#pragma once

namespace platform {

// The connection between a capture session's camera input and one of its outputs.
// This machine has no such device: the object is only held, and does nothing.
class CaptureConnection {
 public:
  CaptureConnection();
  ~CaptureConnection();
  CaptureConnection(const CaptureConnection&) = delete;
  CaptureConnection& operator=(const CaptureConnection&) = delete;
};

}  // namespace platform
