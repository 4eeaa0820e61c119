#pragma once

// The line every flat-interface function writes first: its name and arguments,
// under the "VX_API" module. The level switches are not consulted, so the line
// appears whenever that module is enabled. While the log is off this costs a few
// relaxed atomic loads and no formatting.

// True when an API line would reach the log.
bool vxApiLogWanted();

// Formats and writes one API line. The format is always a literal; outside texts
// go in as "%s" arguments, and a null text is passed as "NULL" by the caller.
void vxApiLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "NULL" for a null text, the text otherwise.
inline const char* vxApiText(const char* text) {
  return text != nullptr ? text : "NULL";
}
