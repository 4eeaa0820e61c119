#pragma once

#include <cstdint>
#include <string>

#include "shared/vxcc/advice/config/AdviceVoice.h"

// The tokens of a time in seconds, its magnitude taken. A duration says its days (from
// 90,000 s on), hours, minutes and seconds, each number followed by its unit word; 0 says
// nothing. A clock time says the hour of the day and its minutes; the 12-hour clock says
// hours 0 and 12 as 12 and adds the day half, A from 0 to 11 and P from 12 on.
std::string timeForAudio(const AdviceVoice& voice, int32_t seconds, bool clock,
                         bool twentyFourHour);

// The local clock time, in the 12-hour clock, at which a drive that starts at `now` (seconds
// since the epoch) and takes `secondsToGo` ends; a negative time to go counts as none.
std::string arrivalTimeForAudio(const AdviceVoice& voice, int64_t now, int32_t secondsToGo);
