/*
 * Hands out pin identifiers from one process-wide counter that starts at 1. take() insists on the
 * main thread.
 */
#include "app/map/MarkerIdentifiers.h"

#include "platform/ui/toolkit/MainThread.h"

namespace {

int& counter() {
  static int next = 1;
  return next;
}

}  // namespace

int MarkerIdentifiers::peek() {
  return counter();
}

int MarkerIdentifiers::take() {
  platform::requireMainThread("MarkerIdentifiers::take");
  return counter()++;
}
