/*
 * Keeps one process-wide reporter, built on the first call to shared().
 */
#include "platform/crashreport/CrashReporter.h"

namespace platform {

CrashReporter& CrashReporter::shared() {
  static CrashReporter reporter;
  return reporter;
}

}  // namespace platform
