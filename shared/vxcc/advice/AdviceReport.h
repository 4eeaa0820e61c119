#pragma once

#include <string>
#include <vector>

// One advice, warning or message for the new-advice slot. The advisor gathers them while it
// holds its mutex and sends them once the mutex is released, so a receiver that calls back
// into the advisor never waits for itself.
struct AdviceReport {
  std::vector<std::string> tokens;
  // Set for the final advice of a route and for warnings.
  bool flag = false;
  std::string text;
};

// Calls the new-advice slot, when set, under the slot's own lock.
void sendToNewAdviceSlot(const AdviceReport& report);
