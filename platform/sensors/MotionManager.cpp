/*
 * Gives the class its empty constructor and destructor; nothing is held.
 */
#include "platform/sensors/MotionManager.h"

namespace platform {

MotionManager::MotionManager() = default;
MotionManager::~MotionManager() = default;

}  // namespace platform
