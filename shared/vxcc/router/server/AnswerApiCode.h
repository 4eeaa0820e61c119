#pragma once

#include <cstdint>

#include <json/json.h>

// The api code of an answer's "status" object. False, with the reason logged, when the
// status is no object or its code is no integer of the code's range.
bool readAnswerApiCode(const Json::Value& root, int32_t& apiCode);
