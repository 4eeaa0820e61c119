#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "shared/vxcc/base/http/HttpConnection.h"

// Reading the status line and the header block of an HTTP answer from a connection.
// Lines end with CR, LF or CR LF; every line must fit the connection's buffer, and the
// whole block, status line included, the limits of DecodeLimits.

enum class LineResult { kLine, kNoLine };

// Reads one line, receiving more data as needed; `consumed` is its length with its line
// break. kNoLine when the data ended, the receive failed or the line does not fit the
// buffer.
LineResult readAnswerLine(HttpConnection& connection, std::string& line, std::size_t& consumed);

// Reads the status code from a status line such as "HTTP/1.0 200 OK": the second word,
// at most three digits (0 to 999). False when there is none.
bool parseStatusLine(const std::string& line, int16_t& status);

// Header names in lower case; the first occurrence of a name wins.
using HttpHeaders = std::map<std::string, std::string>;

// Reads header lines up to the empty line. `statusLineBytes` is what the status line took
// of the block (see readAnswerLine). False when the data ends first, a line cannot be
// read, a continuation line comes before any header, or the block passes
// DecodeLimits::kHttpHeaderBlockBytes or kHttpHeaderLines (the log line names which).
// Lines without a colon are skipped.
bool readHeaders(HttpConnection& connection, HttpHeaders& headers, std::size_t statusLineBytes);

// Whether the comma-separated header value names `token`, compared without case.
bool headerHasToken(const std::string& value, const char* token);

enum class LengthResult { kAbsent, kLength, kInvalid };

// Reads a "content-length" value. Text without digits counts as absent (read to close);
// a negative or overflowing number is invalid.
LengthResult parseContentLength(const std::string& value, uint64_t& length);
