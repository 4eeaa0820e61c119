/*
 * Wraps one named periodic thread that the renderer starts and stops; destroying the timer also
 * stops it.
 */
#include "shared/vxcc/render/FrameTimer.h"

FrameTimer::FrameTimer() : thread_("frameTimer", kStartPeriod, nullptr) {}

FrameTimer::~FrameTimer() {
  stop();
}

bool FrameTimer::start() {
  return thread_.start();
}

void FrameTimer::stop() {
  thread_.stop();
}
