#pragma once

#include <cstddef>

// True when a usage report answer confirms the report: a JSON object whose "status"
// object holds the integral numbers "apiCode" 600 and "httpCode" 200. Anything else,
// including bytes that are not JSON, leaves the report unconfirmed.
bool usageAnswerConfirms(const char* bytes, std::size_t length);
