#pragma once

#include <cstdint>
#include <string>

// Now plus the offset, in UTC, as "YYYY/MM/DDTHH:MM:SSZ".
void formatAnswerTime(int64_t offsetSeconds, std::string& text);
