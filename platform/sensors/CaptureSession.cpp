/*
 * Gives the class its empty constructor and destructor; nothing is held.
 */
#include "platform/sensors/CaptureSession.h"

namespace platform {

CaptureSession::CaptureSession() = default;
CaptureSession::~CaptureSession() = default;

}  // namespace platform
