#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

// Typed reads of style values. Each tests the JSON kind (and range) first and answers
// false, leaving the target, for anything else: a style value of the wrong kind is
// ignored. An integer is a number written without fraction or exponent, within the
// signed 32-bit range; 2.0 is a real.
namespace StyleValue {

bool readInt(const Json::Value& value, int32_t& out);
// An integer from 0 to the signed 32-bit maximum.
bool readUInt(const Json::Value& value, uint32_t& out);
bool readU16(const Json::Value& value, uint16_t& out);
bool readI16(const Json::Value& value, int16_t& out);
// A real, or an integer taken as a float.
bool readFloat(const Json::Value& value, float& out);
// A real only; integers are ignored.
bool readReal(const Json::Value& value, float& out);
// An integer, or a real truncated towards zero.
bool readIntOrTruncatedReal(const Json::Value& value, int32_t& out);
bool readString(const Json::Value& value, std::string& out);
bool readBool(const Json::Value& value, bool& out);

}  // namespace StyleValue
