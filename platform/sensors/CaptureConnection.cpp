/*
 * Gives the class its empty constructor and destructor; nothing is held.
 */
#include "platform/sensors/CaptureConnection.h"

namespace platform {

CaptureConnection::CaptureConnection() = default;
CaptureConnection::~CaptureConnection() = default;

}  // namespace platform
