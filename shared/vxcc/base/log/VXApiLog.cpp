/*
 * Formats and writes the flat interface's per-call lines into the VX_API module of the engine log.
 * It does the formatting only after the cheap wanted-check has passed.
 */
#include "shared/vxcc/base/log/VXApiLog.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"

bool vxApiLogWanted() {
  // The active flag is read first, so after finalisation the log instance is not touched at all.
  return engineLogActive.load(std::memory_order_relaxed) &&
         EngineLog::instance().isModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API));
}

void vxApiLog(const char* format, ...) {
  if (!vxApiLogWanted()) {
    return;
  }
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  // vsnprintf consumes the list, so the length is measured on a copy. A length of 0 or a negative
  // error writes nothing.
  const int length = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length > 0) {
    try {
      std::string line(static_cast<std::size_t>(length), '\0');
      // Passing line.size() + 1 lets vsnprintf put its terminator in the slot std::string keeps
      // after the last character, so the text is not cut short.
      vsnprintf(line.data(), line.size() + 1, format, args);
      EngineLog::instance().write("\t", line.c_str(),
                                  static_cast<int32_t>(EngineLogModule::VX_API));
    } catch (const std::bad_alloc&) {
      // An API line that cannot be formatted is dropped; the function still does its work.
    }
  }
  va_end(args);
}
