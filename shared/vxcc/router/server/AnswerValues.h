#pragma once

#include <cstdint>

#include <json/json.h>

// Typed reads of a parsed answer's values that never throw: jsoncpp's own conversions throw
// on a value out of their range, and an answer is outside input. Each read is true only
// when the value has the JSON type asked for and fits the field it fills.

// The member of an object; null for a missing member or when `object` is no object.
const Json::Value& answerMember(const Json::Value& object, const char* key);
// An array of at least one element.
bool isNonEmptyArray(const Json::Value& value);
// A signed integer exactly, or any integer or boolean, or any number.
bool isAnswerInt(const Json::Value& value);
bool isAnswerIntegral(const Json::Value& value);
bool isAnswerNumeric(const Json::Value& value);

// A signed integer within the field.
bool readAnswerInt(const Json::Value& value, int32_t& field);
bool readAnswerInt(const Json::Value& value, int16_t& field);
bool readAnswerInt(const Json::Value& value, uint32_t& field);
// Any integer or boolean within the field.
bool readAnswerIntegral(const Json::Value& value, int32_t& field);
bool readAnswerIntegral(const Json::Value& value, uint32_t& field);
// A real exactly, or any number, within the range of a float.
bool readAnswerReal(const Json::Value& value, float& field);
bool readAnswerNumeric(const Json::Value& value, float& field);
// Any number whose integer part (toward zero) fits the field.
bool readAnswerTruncated(const Json::Value& value, int32_t& field);
